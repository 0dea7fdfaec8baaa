/*
 * Judges the address of the page's own document first, so a refused page isn't offered as a
 * download either; a frame skips that test and is shown or downloaded.
 */
#include "navigation/response_policy.hpp"

#include "navigation/panel_address.hpp"

namespace morvellan {

platform::ResponseDecision decide_response(const platform::ResponseFacts& facts, const PanelHosts& hosts) {
  if (facts.main_frame &&
      (!facts.url || decide_page_navigation(*facts.url, hosts) != NavigationOutcome::allow))
    return platform::ResponseDecision::refuse;
  if (facts.attachment || !facts.engine_can_show) return platform::ResponseDecision::download;
  return platform::ResponseDecision::show;
}

}  // namespace morvellan
