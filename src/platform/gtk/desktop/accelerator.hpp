// A shortcut in GTK's accelerator spelling, as a menu shows it beside an item's label.
#pragma once

#include <string>

#include "platform/desktop/shortcuts.hpp"

namespace morvellan::platform {

// E.g. "<Primary><Shift>3".
std::string gtk_accelerator(const Shortcut& shortcut);

}  // namespace morvellan::platform
