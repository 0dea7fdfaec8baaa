// Bringing a panel window to the user: for a second launch of the program and for a click on a
// notification a window asked for.
#pragma once

#include <string_view>

#include "platform/shell/app.hpp"

namespace morvellan {

// Shows the window, restores it from the minimised state and gives it the keyboard focus at the
// front; each step is tried even when the one before failed, and nothing is reported.
void bring_forward(platform::Window window);

// The window labelled `label`, or "main" when that one has gone; nothing when neither is open.
void bring_window_forward(const platform::App& app, std::string_view label);

}  // namespace morvellan
