// The application menu: its one table of submenus and items, from which both the menu bar and
// the handling of menu events are derived.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "navigation/menu_actions.hpp"
#include "navigation/program_config.hpp"
#include "platform/desktop/menu.hpp"

namespace morvellan {

// One item of the program's own: the identifier its menu events carry, its label, its shortcut
// (notation of the menu service, empty for none) and what choosing it does.
struct MenuRow {
  std::string id;
  std::string label;
  std::string shortcut;
  MenuAction action;
};

// Predefined items are the menu service's own, label, shortcut and behaviour.
using MenuEntry = std::variant<MenuRow, platform::PredefinedItem, platform::Separator>;

struct MenuTableSubmenu {
  std::string label;
  std::vector<MenuEntry> entries;
};

using MenuTable = std::vector<MenuTableSubmenu>;

// The menu bar, submenu by submenu, items top to bottom (the support item names the configured
// address).
MenuTable app_menu_table(const ProgramConfig& config);

// The row of `table` whose identifier is `id`, byte for byte; null when there is none.
const MenuRow* find_menu_row(const MenuTable& table, std::string_view id);

// The table as the menu service reads it.
std::vector<platform::Submenu> app_menu(const ProgramConfig& config);

// Builds the menu bar from the table; the menu service's error when any part of it fails.
platform::Result<platform::Menu> build_app_menu(const ProgramConfig& config);

}  // namespace morvellan
