#include "navigation/window_policy.hpp"

#include "navigation/response_policy.hpp"

namespace morvellan {

NavigationOutcome decide_window_navigation(const platform::NavigationFacts& facts, const PanelHosts& hosts) {
  if (facts.new_window) return NavigationOutcome::allow;
  if (facts.main_frame == true) return decide_page_navigation(facts.url, hosts);
  return decide_navigation(facts.url, hosts);
}

FailedLoadOutcome decide_failed_load(const platform::LoadFailureFacts& facts, const PanelHosts& hosts) {
  if (facts.cannot_show && is_desktop_only_scheme(facts.url.scheme()))
    return FailedLoadOutcome::hand_to_desktop;
  if (decide_page_navigation(facts.url, hosts) != NavigationOutcome::allow)
    return FailedLoadOutcome::keep_page;
  return FailedLoadOutcome::error_page;
}

void attach_window_policy(platform::WindowHandlers& handlers, const PanelHosts& hosts,
                          DesktopHandOver hand_over) {
  auto hand = [hand_over = std::move(hand_over)](const platform::Url& url) {
    if (hand_over) hand_over(url);
  };
  handlers.navigation = [hosts, hand](const platform::NavigationFacts& facts) {
    switch (decide_window_navigation(facts, hosts)) {
      case NavigationOutcome::allow:
        return platform::NavigationDecision::allow;
      case NavigationOutcome::cancel_and_open_externally:
        hand(facts.url);
        break;
      case NavigationOutcome::cancel:
        break;
    }
    return platform::NavigationDecision::cancel;
  };
  handlers.response = [hosts, hand](const platform::ResponseFacts& facts) {
    const auto decision = decide_response(facts, hosts);
    // The page's own document was refused where it ended up (a redirect, say): that address
    // goes to the desktop as a refused navigation would.
    if (decision == platform::ResponseDecision::refuse && facts.url &&
        decide_page_navigation(*facts.url, hosts) == NavigationOutcome::cancel_and_open_externally)
      hand(*facts.url);
    return decision;
  };
  handlers.load_failed = [hosts, hand](const platform::LoadFailureFacts& facts) {
    switch (decide_failed_load(facts, hosts)) {
      case FailedLoadOutcome::error_page:
        return platform::LoadFailureDecision::error_page;
      case FailedLoadOutcome::hand_to_desktop:
        hand(facts.url);
        break;
      case FailedLoadOutcome::keep_page:
        break;
    }
    return platform::LoadFailureDecision::handled;
  };
}

}  // namespace morvellan
