#include "navigation/panel_address.hpp"

#include <array>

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

NavigationOutcome decide_navigation(const platform::Url& target, const PanelHosts& hosts) {
  const bool is_local_asset = target.has_host() && target.hostname() == hosts.local_asset_host;
  if (target.scheme() != "http" && target.scheme() != "https") return NavigationOutcome::allow;
  if (is_local_asset || is_panel_page(target, hosts.panel_host)) return NavigationOutcome::allow;
  return NavigationOutcome::cancel_and_open_externally;
}

}  // namespace morvellan
