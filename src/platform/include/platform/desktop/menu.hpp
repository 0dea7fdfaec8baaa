// Menu service: builds the application's menu bar from a plain description, sets it on every
// window, carries out the predefined items and turns custom items and their shortcuts into menu
// events.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/desktop/shortcuts.hpp"
#include "platform/shell/app.hpp"

namespace morvellan::platform {

// An item that sends a menu event with its identifier. `shortcut` in the notation of
// parse_shortcut; empty for none.
struct CustomItem {
  std::string id;
  std::string label;
  std::string shortcut;
};

// Items whose label, shortcut and behaviour are the menu service's own.
enum class PredefinedItem {
  undo,
  redo,
  cut,
  copy,
  paste,
  select_all,
  minimize,
  maximize,
  close_window,
  quit,
};

struct Separator {};

using MenuItem = std::variant<CustomItem, PredefinedItem, Separator>;

struct Submenu {
  std::string label;
  std::vector<MenuItem> items;
};

// The service's label of a predefined item; "&" marks its access key.
std::string_view predefined_item_label(PredefinedItem item);

// The service's shortcut of a predefined item, if it has one.
std::optional<Shortcut> predefined_item_shortcut(PredefinedItem item);

// Where a shortcut leads: a predefined item, or the identifier of a custom item.
struct ShortcutBinding {
  Shortcut shortcut;
  std::variant<PredefinedItem, std::string> item;
};

// A checked menu bar: the submenus as described, and the shortcuts that the service itself acts
// on before the page (the custom items' and the window keys; editing keys stay with the page).
struct Menu {
  std::vector<Submenu> submenus;
  std::vector<ShortcutBinding> shortcuts;
};

// Checks the description: submenus in order, each split into sections at the separators. Fails
// on a shortcut it can't read, an identifier or shortcut used twice, an empty label or section,
// or two access keys that collide within one menu. Needs no display.
Result<Menu> build_menu(const std::vector<Submenu>& description);

// Sets the menu bar of the application (every window, also later ones shows it), the actions
// of the predefined items, and the key handling of the shortcuts in every panel window, where it
// runs before the web view. Call once, on the UI thread.
Result<> set_app_menu(App app, const Menu& menu);

// Adds a handler that receives, on the UI thread, the identifier of every custom item chosen in
// the menu or reached by its shortcut.
void add_menu_event_handler(App app, std::function<void(App, std::string_view)> handler);

}  // namespace morvellan::platform
