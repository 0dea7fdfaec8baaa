// The bar a window shows where the web process sandbox can't start: a desktop launch has no
// standard error to read, so the user hears it in the window itself.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace morvellan::platform {

// Puts the notice, with `cause`, at the top of a window's content area, above the view.
void add_sandbox_bar(GtkBox* content, const std::string& cause);

}  // namespace morvellan::platform
