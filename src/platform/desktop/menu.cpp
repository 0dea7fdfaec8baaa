/*
 * Validates a menu description and turns it into a Menu with its shortcut bindings. build_menu
 * walks the submenus in order and hands every item but the separators to one MenuChecker, so ids
 * and shortcuts are compared across the whole menu, while access keys are compared within one
 * submenu. The first broken rule ends the build with its error. Labels and shortcuts of predefined
 * items come from the table in info, which the two lookup functions at the end read as well.
 */
#include "platform/desktop/menu.hpp"

#include <set>

#include "platform/core/ascii.hpp"

namespace morvellan::platform {
namespace {

struct PredefinedItemInfo {
  std::string_view label;  // "&" marks the access key
  std::optional<Shortcut> shortcut;
  // Editing keys stay with the web view (the page sees them and they act on its selection);
  // the window keys are taken by the service before the page.
  bool takes_key;
};

PredefinedItemInfo info(PredefinedItem item) {
  switch (item) {
    case PredefinedItem::undo:
      return {"Undo", Shortcut{false, 'z'}, false};
    case PredefinedItem::redo:
      return {"Redo", Shortcut{true, 'z'}, false};
    case PredefinedItem::cut:
      return {"Cu&t", Shortcut{false, 'x'}, false};
    case PredefinedItem::copy:
      return {"&Copy", Shortcut{false, 'c'}, false};
    case PredefinedItem::paste:
      return {"&Paste", Shortcut{false, 'v'}, false};
    case PredefinedItem::select_all:
      return {"Select &All", Shortcut{false, 'a'}, false};
    case PredefinedItem::minimize:
      return {"&Minimize", std::nullopt, false};
    case PredefinedItem::maximize:
      return {"Ma&ximize", std::nullopt, false};
    case PredefinedItem::close_window:
      return {"Close", Shortcut{false, 'w'}, true};
    case PredefinedItem::quit:
      return {"&Exit", Shortcut{false, 'q'}, true};
  }
  // Reached only by a value outside the cases above; the empty label is how add_item recognises
  // it.
  return {"", std::nullopt, false};
}

// The access key a predefined label marks with "&" ("&&" is a literal "&"); the labels are ASCII.
std::optional<char> access_key(std::string_view label) {
  for (std::size_t i = 0; i + 1 < label.size(); ++i) {
    if (label[i] != '&') continue;
    if (label[i + 1] == '&') {
      // Steps over both characters, so the second "&" can't be taken for a marker: "&&&x" yields
      // 'x'.
      ++i;
      continue;
    }
    return ascii_lower(label[i + 1]);
  }
  return std::nullopt;
}

// For error messages: {true, 'z'} becomes "Ctrl+Shift+z".
std::string shortcut_text(const Shortcut& shortcut) {
  return std::string("Ctrl+") + (shortcut.shift ? "Shift+" : "") + shortcut.key;
}

class MenuChecker {
 public:
  // The caller passes the access keys of the current submenu; ids and shortcuts are kept in the
  // checker itself. Success without a shortcut returns early.
  Result<> add_item(const MenuItem& item, std::set<char>& access_keys) {
    if (auto* custom = std::get_if<CustomItem>(&item)) {
      if (custom->id.empty()) return error("menü öğesinin kimliği boş");
      if (custom->label.empty()) return error("\"" + custom->id + "\" öğesinin etiketi boş");
      if (!ids_.insert(custom->id).second) return error("menü kimliği iki kez kullanılıyor: " + custom->id);
      if (custom->shortcut.empty()) return {};
      auto shortcut = parse_shortcut(custom->shortcut);
      if (!shortcut) return std::unexpected(shortcut.error());
      // The prefix keeps a custom id such as "3" from being taken for the predefined item numbered
      // 3.
      return add_shortcut(*shortcut, "menu:" + custom->id, custom->id, true);
    }
    const auto predefined = std::get<PredefinedItem>(item);
    const auto known = info(predefined);
    if (known.label.empty()) return error("bilinmeyen hazır menü öğesi");
    // Copy twice in one submenu fails here on 'c'; in two submenus it passes, as each has its own
    // set. Labels of custom items aren't looked at.
    if (auto key = access_key(known.label); key && !access_keys.insert(*key).second)
      return error("menüde iki öğe aynı erişim tuşunu kullanıyor");
    if (!known.shortcut) return {};
    return add_shortcut(*known.shortcut, "predefined:" + std::to_string(static_cast<int>(predefined)), predefined,
                        known.takes_key);
  }

  // Moves the list out, so call it once, after the last add_item.
  std::vector<ShortcutBinding> take_bindings() { return std::move(bindings_); }

 private:
  Result<> add_shortcut(const Shortcut& shortcut, const std::string& owner,
                        std::variant<PredefinedItem, std::string> item, bool taken) {
    for (auto& [previous, previous_owner] : shown_) {
      if (!(previous == shortcut)) continue;
      if (previous_owner == owner) return {};  // the same predefined item standing in two menus
      return error("kısayol iki öğede kullanılıyor: " + shortcut_text(shortcut));
    }
    // Recorded even when no binding follows: a custom item asking for Ctrl+C clashes with Copy,
    // though Copy leaves its key to the page.
    shown_.emplace_back(shortcut, owner);
    if (taken) bindings_.push_back({shortcut, std::move(item)});
    return {};
  }

  std::set<std::string, std::less<>> ids_;
  // Every shortcut shown in the menu, with the item it belongs to.
  std::vector<std::pair<Shortcut, std::string>> shown_;
  std::vector<ShortcutBinding> bindings_;
};

}  // namespace

// The view points into a string literal, so it outlives the temporary it is read from.
std::string_view predefined_item_label(PredefinedItem item) { return info(item).label; }
std::optional<Shortcut> predefined_item_shortcut(PredefinedItem item) { return info(item).shortcut; }

Result<Menu> build_menu(const std::vector<Submenu>& description) {
  MenuChecker checker;
  for (const auto& submenu : description) {
    if (submenu.label.empty()) return error("alt menünün etiketi boş");
    std::set<char> access_keys;
    // True until an item follows the start or a separator. This rejects a leading, doubled or
    // trailing separator and a submenu with no items.
    bool section_empty = true;
    for (const auto& item : submenu.items) {
      if (std::holds_alternative<Separator>(item)) {
        if (section_empty) return error("\"" + submenu.label + "\" menüsünde boş bölüm");
        section_empty = true;
        continue;
      }
      if (auto added = checker.add_item(item, access_keys); !added) return std::unexpected(added.error());
      section_empty = false;
    }
    if (section_empty) return error("\"" + submenu.label + "\" menüsünde boş bölüm");
  }
  return Menu{description, checker.take_bindings()};
}

}  // namespace morvellan::platform
