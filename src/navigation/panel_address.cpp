/*
 * Judges parsed addresses by scheme and host, and touches nothing else. decide_page_navigation
 * rules on a window's own document and passes web addresses to decide_navigation, which can also
 * rule alone where a frame may be meant. Both compare against the hosts they are given, while
 * external_url decides separately what the desktop may get.
 */
#include "navigation/panel_address.hpp"

#include <array>

#include "platform/web/assets.hpp"

namespace morvellan {

bool is_panel_page(const platform::Url& url, std::string_view panel_host) {
  return url.scheme() == "https" && url.has_host() && url.hostname() == panel_host;
}

namespace {

struct OpenableScheme {
  std::string_view name;
  bool web;  // the web view shows it too
};

constexpr std::array<OpenableScheme, 5> openable{
    {{"http", true}, {"https", true}, {"mailto", false}, {"tel", false}, {"sms", false}}};

}  // namespace

bool is_openable_scheme(std::string_view scheme) {
  for (const auto& s : openable) {
    if (scheme == s.name) return true;
  }
  return false;
}

// False covers both the web schemes and those not in the table, so it doesn't mean that the web
// view can show the address.
bool is_desktop_only_scheme(std::string_view scheme) {
  for (const auto& s : openable) {
    if (scheme == s.name) return !s.web;
  }
  return false;
}

std::optional<std::string> external_url(std::string_view text) {
  const auto url = platform::parse_url(text);
  if (!url || !is_openable_scheme(url->scheme())) return std::nullopt;
  return std::string(url->href());
}

namespace {

bool on_local_asset_host(const platform::Url& url, const PanelHosts& hosts) {
  return url.has_host() && url.hostname() == hosts.local_asset_host;
}

// "about:blank" and "about:srcdoc", whatever query or fragment follows.
bool is_empty_document(const platform::Url& url) {
  return url.scheme() == "about" && (url.pathname() == "blank" || url.pathname() == "srcdoc");
}

// A blob's address names the origin of the page that made it: "blob:https://host:port/uuid".
bool is_panel_blob(const platform::Url& url, std::string_view panel_host) {
  if (url.scheme() != "blob") return false;
  // What follows "blob:" is itself an address and is parsed again. "blob:null/uuid", from a page
  // without an origin of its own, leaves "null/uuid", which has no scheme, so it fails to parse
  // and is refused.
  const auto inner = platform::parse_url(url.pathname());
  return inner && is_panel_page(*inner, panel_host);
}

}  // namespace

NavigationOutcome decide_navigation(const platform::Url& target, const PanelHosts& hosts) {
  if (target.scheme() != "http" && target.scheme() != "https") return NavigationOutcome::allow;
  // Has to come before the final return, which would send this host to the desktop.
  if (on_local_asset_host(target, hosts)) return NavigationOutcome::cancel;
  if (is_panel_page(target, hosts.panel_host)) return NavigationOutcome::allow;
  return NavigationOutcome::cancel_and_open_externally;
}

NavigationOutcome decide_page_navigation(const platform::Url& target, const PanelHosts& hosts) {
  const auto scheme = target.scheme();
  if (scheme == "http" || scheme == "https") return decide_navigation(target, hosts);
  // The same host that is cancelled under http and https is the one allowed here, and the asset
  // scheme with another host is cancelled.
  if (scheme == platform::asset_scheme) {
    return on_local_asset_host(target, hosts) ? NavigationOutcome::allow : NavigationOutcome::cancel;
  }
  if (is_empty_document(target) || is_panel_blob(target, hosts.panel_host) || is_desktop_only_scheme(scheme))
    return NavigationOutcome::allow;
  return NavigationOutcome::cancel;
}

}  // namespace morvellan
