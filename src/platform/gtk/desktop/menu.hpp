// The menu bar as GTK holds it: the model built from a checked menu.
#pragma once

#include <gio/gio.h>

#include "gtk/core/gobject.hpp"
#include "platform/desktop/menu.hpp"

namespace morvellan::platform {

// The menu bar model: one submenu per entry, its sections split at the separators; custom items
// activate the application's menu action with their identifier, predefined items their own
// action; each item shows its accelerator. Needs no display.
GRef<GMenuModel> menu_model(const Menu& menu);

// The detailed action of a predefined item ("win.undo", "app.quit").
std::string_view predefined_item_action(PredefinedItem item);

// The detailed action a shortcut activates, and its target: a custom item's identifier.
struct ShortcutAction {
  std::string action;
  std::optional<std::string> target;
  // What the shortcut names: the custom item's identifier, else the predefined item's action.
  const std::string& item() const { return target ? *target : action; }
};
ShortcutAction shortcut_action(const ShortcutBinding& binding);

}  // namespace morvellan::platform
