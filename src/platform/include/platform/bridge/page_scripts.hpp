// The scripts the bridge puts into every page and frame at document start: the page-side object,
// with the program's stand-ins, in the page's own world; the transport in an isolated world.
#pragma once

#include <string>
#include <string_view>

namespace morvellan::platform {

// Name of the isolated script world that holds the transport. Page scripts can't see into it or
// change what it reads.
inline constexpr std::string_view bridge_world = "morvellan-bridge";
// The message handler the transport posts calls to, registered in that world only.
inline constexpr std::string_view bridge_message_handler = "morvellanBridge";

// window.morvellan.cagir(command, args) -> Promise, followed by `stand_ins`, the body of a
// function of (W, call) (see PageStandIns in bridge.hpp), run once where the object is defined.
std::string page_script(std::string_view stand_ins);

// Takes calls from the page's world, posts them with the caller's origin to the program's message
// handler, hands back the replies.
extern const std::string_view transport_script;

}  // namespace morvellan::platform
