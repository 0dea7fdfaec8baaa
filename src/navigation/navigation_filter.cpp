// The effects of the panel address policy: handing addresses to the desktop. The decisions they
// carry out are in panel_address.cpp, which the web-process guard links without these.
#include "navigation/panel_address.hpp"
#include "platform/desktop/opener.hpp"

namespace morvellan {

void open_externally(std::string_view text) {
  if (auto url = external_url(text)) platform::open_with_default_app(*url);
}

platform::NavigationDecision navigation_filter(const platform::Url& target, const PanelHosts& hosts) {
  if (decide_navigation(target, hosts) == NavigationOutcome::allow)
    return platform::NavigationDecision::allow;
  open_externally(target.href());
  return platform::NavigationDecision::cancel;
}

}  // namespace morvellan
