/*
 * Turns a checked menu into a Win32 menu bar and translates between its items and 16-bit command
 * numbers. MenuCommands collects the custom identifiers in menu order, and create_menu_bar asks it
 * for the number of each item it appends, so both must come from the same menu. In the other
 * direction, command() takes a number back to the item behind it, and binding_command gives a
 * shortcut the same number as its menu item.
 */
#include "win32/desktop/menu_bar.hpp"

#include <utility>

#include "win32/core/wide.hpp"
#include "win32/core/win_error.hpp"

namespace morvellan::platform {
namespace {

constexpr WORD kFirstPredefinedCommand = 0x5f00;
constexpr WORD kFirstCustomCommand = 0x6000;
// Counts the predefined items from the last enumerator, so quit must stay last: command() refuses
// the number of an item placed after it.
constexpr WORD kPredefinedCount = static_cast<WORD>(PredefinedItem::quit) + 1;

// The program's labels carry no access keys: a literal "&" is doubled so the menu shows it.
std::wstring literal_label(std::string_view label) {
  std::wstring text;
  for (wchar_t c : widen(label)) {
    if (c == L'&') text += L'&';
    text += c;
  }
  return text;
}

// Owns a menu that no window or parent menu owns yet, so an early return destroys it; release()
// gives up that ownership.
class MenuHandle {
 public:
  MenuHandle() = default;
  explicit MenuHandle(HMENU menu) : menu_(menu) {}
  MenuHandle(const MenuHandle&) = delete;
  MenuHandle& operator=(const MenuHandle&) = delete;
  ~MenuHandle() {
    if (menu_) DestroyMenu(menu_);
  }
  HMENU get() const { return menu_; }
  HMENU release() { return std::exchange(menu_, nullptr); }

 private:
  HMENU menu_ = nullptr;
};

}  // namespace

MenuCommands::MenuCommands(const Menu& menu) {
  for (const auto& submenu : menu.submenus)
    for (const auto& item : submenu.items)
      if (auto* custom = std::get_if<CustomItem>(&item)) custom_ids_.push_back(custom->id);
}

WORD MenuCommands::predefined_command(PredefinedItem item) {
  return static_cast<WORD>(kFirstPredefinedCommand + static_cast<WORD>(item));
}

// The number is the identifier's place in the menu: the third custom item has index 2 and gets
// 0x6002. An identifier used twice yields the first one's number.
std::optional<WORD> MenuCommands::custom_command(const std::string& id) const {
  for (std::size_t i = 0; i < custom_ids_.size(); ++i)
    if (custom_ids_[i] == id) return static_cast<WORD>(kFirstCustomCommand + i);
  return std::nullopt;
}

// Undoes the two numberings: 0x6002 gives index 2, the third custom identifier. Zero lies below
// both ranges, so it can stand for "no command" elsewhere.
std::optional<MenuCommand> MenuCommands::command(WORD number) const {
  if (number >= kFirstPredefinedCommand && number < kFirstPredefinedCommand + kPredefinedCount)
    return MenuCommand(static_cast<PredefinedItem>(number - kFirstPredefinedCommand));
  if (number >= kFirstCustomCommand &&
      static_cast<std::size_t>(number - kFirstCustomCommand) < custom_ids_.size())
    return MenuCommand(custom_ids_[number - kFirstCustomCommand]);
  return std::nullopt;
}

// An identifier the menu lacks gives 0, which command() maps to nothing.
WORD MenuCommands::binding_command(const ShortcutBinding& binding) const {
  if (auto* id = std::get_if<std::string>(&binding.item)) return custom_command(*id).value_or(0);
  return predefined_command(std::get<PredefinedItem>(binding.item));
}

std::wstring shortcut_text(const Shortcut& shortcut) {
  std::wstring text = shortcut.shift ? L"Ctrl+Shift+" : L"Ctrl+";
  char key = shortcut.key;
  // Only ASCII letters are raised; digits and signs stay as they are.
  if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
  text += static_cast<wchar_t>(key);
  return text;
}

std::wstring item_text(const MenuItem& item) {
  std::wstring text;
  std::optional<Shortcut> shortcut;
  if (auto* custom = std::get_if<CustomItem>(&item)) {
    text = literal_label(custom->label);
    // A shortcut that doesn't parse is left out of the text, and the item still shows its label.
    if (!custom->shortcut.empty())
      if (auto parsed = parse_shortcut(custom->shortcut)) shortcut = *parsed;
  } else if (auto* predefined = std::get_if<PredefinedItem>(&item)) {
    text = widen(predefined_item_label(*predefined));  // the service's own "&" notation
    shortcut = predefined_item_shortcut(*predefined);
  }
  if (shortcut) text += L'\t' + shortcut_text(*shortcut);
  return text;
}

// On failure nothing leaks: the bar destroys the popups already attached, and the popup being
// filled destroys itself. On success the caller owns the bar.
Result<HMENU> create_menu_bar(const Menu& menu, const MenuCommands& commands) {
  MenuHandle bar(CreateMenu());
  if (!bar.get()) return std::unexpected(from_last_error("menü çubuğu oluşturulamadı"));
  for (const auto& submenu : menu.submenus) {
    MenuHandle popup(CreatePopupMenu());
    if (!popup.get()) return std::unexpected(from_last_error("alt menü oluşturulamadı"));
    for (const auto& item : submenu.items) {
      BOOL added = FALSE;
      if (std::holds_alternative<Separator>(item)) {
        added = AppendMenuW(popup.get(), MF_SEPARATOR, 0, nullptr);
      } else {
        WORD number = 0;
        if (auto* custom = std::get_if<CustomItem>(&item))
          number = commands.custom_command(custom->id).value_or(0);
        else
          number = MenuCommands::predefined_command(std::get<PredefinedItem>(item));
        // Happens when `commands` was built from another menu that lacks this identifier.
        if (number == 0) return error("menü öğesinin komutu yok");
        added = AppendMenuW(popup.get(), MF_STRING, number, item_text(item).c_str());
      }
      if (!added) return std::unexpected(from_last_error("menü öğesi eklenemedi"));
    }
    // The bar owns the popup from here on and destroys it with itself.
    if (!AppendMenuW(bar.get(), MF_POPUP, reinterpret_cast<UINT_PTR>(popup.get()),
                     literal_label(submenu.label).c_str()))
      return std::unexpected(from_last_error("alt menü eklenemedi"));
    // Only after the append succeeded; released earlier, a refused popup would have no owner, and
    // kept, it would be destroyed twice.
    popup.release();
  }
  return bar.release();
}

}  // namespace morvellan::platform
