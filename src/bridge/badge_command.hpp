// The command "rozet": the calling window's taskbar badge on (count not zero) or off.
#pragma once

#include <string_view>

#include "platform/bridge/call.hpp"

namespace morvellan {

inline constexpr std::string_view no_window_error =
    "Command rozet: the calling web view is not the web view of a window";

void badge_command(platform::CommandCall call);

}  // namespace morvellan
