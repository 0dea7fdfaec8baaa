#include "navigation/window_policy.hpp"

#include "navigation/response_policy.hpp"

namespace morvellan {

NavigationOutcome decide_window_navigation(const platform::NavigationFacts& facts, const PanelHosts& hosts) {
  if (facts.new_window) return NavigationOutcome::allow;
  return decide_navigation(facts.url, hosts);
}

bool hands_failed_load_to_desktop(const platform::LoadFailureFacts& facts) {
  return facts.cannot_show && is_desktop_only_scheme(facts.url.scheme());
}

void attach_window_policy(platform::WindowHandlers& handlers, const PanelHosts& hosts,
                          DesktopHandOver hand_over) {
  auto hand = [hand_over = std::move(hand_over)](const platform::Url& url) {
    if (hand_over) hand_over(url);
  };
  handlers.navigation = [hosts, hand](const platform::NavigationFacts& facts) {
    if (decide_window_navigation(facts, hosts) == NavigationOutcome::allow)
      return platform::NavigationDecision::allow;
    hand(facts.url);
    return platform::NavigationDecision::cancel;
  };
  handlers.response = [hosts, hand](const platform::ResponseFacts& facts) {
    const auto decision = decide_response(facts, hosts);
    // The page's own document was refused where it ended up (a redirect, say): that address
    // goes to the desktop as a refused navigation would.
    if (decision == platform::ResponseDecision::refuse && facts.url) hand(*facts.url);
    return decision;
  };
  handlers.load_failed = [hand](const platform::LoadFailureFacts& facts) {
    if (!hands_failed_load_to_desktop(facts)) return platform::LoadFailureDecision::error_page;
    hand(facts.url);
    return platform::LoadFailureDecision::handled;
  };
}

}  // namespace morvellan
