// The taskbar badge of one panel window: the red dot switched on or off.
#pragma once

#include "platform/shell/window.hpp"

namespace morvellan {

// On: the badge image, decoded afresh (a failed decode removes the badge instead). Off: none.
// Whatever the window shell reports is dropped.
void set_taskbar_badge(platform::Window window, bool on);

}  // namespace morvellan
