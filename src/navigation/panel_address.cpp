#include "navigation/panel_address.hpp"

#include <array>

#include "config_record.hpp"

namespace morvellan {

bool is_panel_page(const platform::Url& url) {
  return url.scheme() == "https" && url.has_host() && url.hostname() == record::panel_host;
}

bool is_openable_scheme(std::string_view scheme) {
  constexpr std::array<std::string_view, 5> openable{"http", "https", "mailto", "tel", "sms"};
  for (std::string_view s : openable) {
    if (scheme == s) return true;
  }
  return false;
}

std::optional<std::string> external_url(std::string_view text) {
  const auto url = platform::parse_url(text);
  if (!url || !is_openable_scheme(url->scheme())) return std::nullopt;
  return std::string(url->href());
}

NavigationOutcome decide_navigation(const platform::Url& target) {
  const bool is_local_asset = target.has_host() && target.hostname() == record::local_asset_host;
  if (target.scheme() != "http" && target.scheme() != "https") return NavigationOutcome::allow;
  if (is_local_asset || is_panel_page(target)) return NavigationOutcome::allow;
  return NavigationOutcome::cancel_and_open_externally;
}

}  // namespace morvellan
