// The menu bar as Win32 holds it: an HMENU built from a checked menu, and the command numbers
// that its items and the accelerator table send in WM_COMMAND.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/desktop/menu.hpp"

namespace morvellan::platform {

// What a command number stands for: a predefined item, or a custom item's identifier.
using MenuCommand = std::variant<PredefinedItem, std::string>;

// Command numbers of one menu: predefined items have fixed ones, custom items one each in the
// order of the menu. A predefined item standing in two submenus has one number.
class MenuCommands {
 public:
  explicit MenuCommands(const Menu& menu);

  static WORD predefined_command(PredefinedItem item);
  std::optional<WORD> custom_command(const std::string& id) const;
  // Nothing for a number that is not this menu's.
  std::optional<MenuCommand> command(WORD number) const;
  // The command a shortcut binding sends.
  WORD binding_command(const ShortcutBinding& binding) const;

 private:
  std::vector<std::string> custom_ids_;
};

// "Ctrl+Shift+M", as Windows menus show a shortcut after the tab.
std::wstring shortcut_text(const Shortcut& shortcut);

// The text of an item as AppendMenuW takes it: the label ("&" an access key in the service's own
// labels, doubled to a literal "&" in the program's), a tab and the shortcut when there is one.
std::wstring item_text(const MenuItem& item);

// A new menu bar for one window (a window destroys its menu bar with it, so each has its own).
Result<HMENU> create_menu_bar(const Menu& menu, const MenuCommands& commands);

}  // namespace morvellan::platform
