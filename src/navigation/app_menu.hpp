// The application menu: its one table of submenus and items, and the operation that builds it.
#pragma once

#include <vector>

#include "navigation/program_config.hpp"
#include "platform/desktop/menu.hpp"

namespace morvellan {

// The menu bar, submenu by submenu, items top to bottom (the support item names the configured
// address).
std::vector<platform::Submenu> app_menu(const ProgramConfig& config);

// Builds the menu bar from the table; the menu service's error when any part of it fails.
platform::Result<platform::Menu> build_app_menu(const ProgramConfig& config);

}  // namespace morvellan
