// The taskbar badge: an overlay icon on a window's taskbar button.
#pragma once

#include <windows.h>

#include "platform/core/error.hpp"
#include "platform/core/image.hpp"

namespace morvellan::platform {

// Sets the overlay of `hwnd`'s taskbar button to `badge` (an alpha icon made from it), or clears
// it when `badge` is null; no accessibility description. UI thread.
Result<> set_taskbar_overlay(HWND hwnd, const Image* badge);

}  // namespace morvellan::platform
