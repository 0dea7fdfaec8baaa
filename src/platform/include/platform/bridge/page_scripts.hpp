// The scripts the bridge puts into every page and frame at document start: the page-side object
// with the service scripts in the page's own world, the transport in an isolated world.
#pragma once

#include <string_view>

namespace morvellan::platform {

// Name of the isolated script world that holds the transport. Page scripts can't see into it, and
// the page's content security policy doesn't apply to its requests.
inline constexpr std::string_view bridge_world = "morvellan-kopru";

// window.morvellan.cagir(komut, argumanlar) -> Promise; and the page's alert, confirm,
// Notification and the link-click script, which reach their services through the bridge.
extern const std::string_view page_script;

// Takes calls from the page's world, sends them to the bridge scheme, hands back the replies.
extern const std::string_view transport_script;

}  // namespace morvellan::platform
