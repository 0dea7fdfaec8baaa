// The taskbar badge: an overlay icon on a window's taskbar button.
#pragma once

#include <windows.h>

#include "platform/core/error.hpp"
#include "platform/core/image.hpp"

namespace morvellan::platform {

// Sets the overlay of `hwnd`'s taskbar button to `badge` (an alpha icon made from it), or clears
// it when `badge` is null; no accessibility description. UI thread.
Result<> set_taskbar_overlay(HWND hwnd, const Image* badge);

// Hands set_taskbar_overlay to the shell, whose Window::set_badge calls it (the shell ranks below
// this room and can't call it itself). Called by the desktop services the program sets up before
// its first window (the default icon's window hook, the menu); harmless more than once. UI thread.
void install_taskbar_badge();

}  // namespace morvellan::platform
