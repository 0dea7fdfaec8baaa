// What a panel window does with the response to a navigation: show it, download it, or refuse it.
#pragma once

#include "navigation/program_config.hpp"
#include "platform/web/policy.hpp"

namespace morvellan {

// The page's own document is refused when its address (after redirects) is not one the page may
// load, or doesn't parse. Otherwise an attachment, or a type the web view can't show (where it
// would do nothing at all), is downloaded; the rest is shown. Pure; any thread.
platform::ResponseDecision decide_response(const platform::ResponseFacts& facts, const PanelHosts& hosts);

}  // namespace morvellan
