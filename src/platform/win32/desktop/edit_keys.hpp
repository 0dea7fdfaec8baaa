// The predefined editing items (undo, redo, cut, copy, paste, select all) carried out in a
// window's page.
#pragma once

#include "platform/desktop/menu.hpp"
#include "platform/shell/window.hpp"

namespace morvellan::platform {

// Gives the window's web view the focus and presses the item's own keys there, so the page acts
// on its selection exactly as when the user types them. Does nothing for other items or a
// window without a web view. UI thread.
void send_edit_keys(const Window& window, PredefinedItem item);

}  // namespace morvellan::platform
