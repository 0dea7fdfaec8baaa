#include "platform/desktop/shortcuts.hpp"

#include <array>
#include <utility>

#include "platform/core/ascii.hpp"

namespace morvellan::platform {
namespace {

constexpr std::string_view kPunctuation = "[]=-,";

// Keyvals of printable ASCII are their code points, so ascii_lower folds an ASCII capital and
// returns any other keyval as is. Nothing outside ASCII is folded: only ASCII keys name shortcuts.
std::optional<char> ascii_char(std::uint32_t keyval) {
  keyval = ascii_lower(keyval);
  if (keyval >= 0x21 && keyval < 0x7f) return static_cast<char>(keyval);
  return std::nullopt;
}

// What the keys type on the US layout, by evdev keycode (+8): the fallback of rule 3.
constexpr std::array<std::pair<std::uint16_t, char>, 41> kUsLayoutKeys{{
    {10, '1'}, {11, '2'}, {12, '3'}, {13, '4'}, {14, '5'}, {15, '6'}, {16, '7'}, {17, '8'}, {18, '9'},
    {19, '0'}, {20, '-'}, {21, '='}, {24, 'q'}, {25, 'w'}, {26, 'e'}, {27, 'r'}, {28, 't'}, {29, 'y'},
    {30, 'u'}, {31, 'i'}, {32, 'o'}, {33, 'p'}, {34, '['}, {35, ']'}, {38, 'a'}, {39, 's'}, {40, 'd'},
    {41, 'f'}, {42, 'g'}, {43, 'h'}, {44, 'j'}, {45, 'k'}, {46, 'l'}, {52, 'z'}, {53, 'x'}, {54, 'c'},
    {55, 'v'}, {56, 'b'}, {57, 'n'}, {58, 'm'}, {59, ','},
}};

std::optional<char> us_layout_key(std::uint16_t keycode) {
  for (auto [code, c] : kUsLayoutKeys)
    if (code == keycode) return c;
  return std::nullopt;
}

std::optional<std::size_t> lookup(std::span<const Shortcut> shortcuts, char key, bool shift) {
  for (std::size_t i = 0; i < shortcuts.size(); ++i)
    if (shortcuts[i].key == key && shortcuts[i].shift == shift) return i;
  return std::nullopt;
}

}  // namespace

Result<Shortcut> parse_shortcut(std::string_view text) {
  Shortcut shortcut;
  bool ctrl = false;
  std::string_view remaining = text;
  // The key comes last and may itself be "-" or ",": split on "+" only before it.
  while (true) {
    auto plus = remaining.find('+');
    if (plus == std::string_view::npos || plus + 1 == remaining.size()) break;
    auto part = remaining.substr(0, plus);
    if (ascii_iequal(part, "CmdOrCtrl") || ascii_iequal(part, "CommandOrControl") ||
        ascii_iequal(part, "Ctrl") || ascii_iequal(part, "Control")) {
      if (ctrl) return error("kısayolda yinelenen değiştirici: " + std::string(text));
      ctrl = true;
    } else if (ascii_iequal(part, "Shift")) {
      if (shortcut.shift) return error("kısayolda yinelenen değiştirici: " + std::string(text));
      shortcut.shift = true;
    } else {
      return error("kısayolda bilinmeyen değiştirici: " + std::string(text));
    }
    remaining.remove_prefix(plus + 1);
  }
  if (!ctrl) return error("kısayol Ctrl ile başlamalı: " + std::string(text));
  if (remaining.size() != 1) return error("kısayolda tuş tek bir karakter olmalı: " + std::string(text));
  char c = ascii_lower(remaining[0]);
  if (!is_ascii_alnum(c) && kPunctuation.find(c) == std::string_view::npos)
    return error("kısayolda desteklenmeyen tuş: " + std::string(text));
  shortcut.key = c;
  return shortcut;
}

std::optional<std::size_t> match_shortcut(std::span<const Shortcut> shortcuts, const KeyInput& press) {
  if (!press.ctrl || press.other) return std::nullopt;
  auto base = ascii_char(press.base);
  bool base_is_alnum = base && is_ascii_alnum(*base);

  // 1. The key's own letter or digit.
  if (base_is_alnum && !press.altgr)
    if (auto i = lookup(shortcuts, *base, press.shift)) return i;

  // 2. A punctuation key by the character typed. Shift or AltGr must have gone into typing it,
  // so Ctrl+Shift+[ (typing "{" on US) is not Ctrl+[.
  if (auto typed = ascii_char(press.typed); typed && kPunctuation.find(*typed) != std::string_view::npos) {
    if ((press.shift || press.altgr) && ascii_lower(press.typed) == ascii_lower(press.base))
      return std::nullopt;
    return lookup(shortcuts, *typed, false);
  }

  // 3. The US place of a key whose own character is no ASCII letter or digit.
  if (!base_is_alnum && !press.altgr)
    if (auto us_key = us_layout_key(press.keycode)) return lookup(shortcuts, *us_key, press.shift);
  return std::nullopt;
}

}  // namespace morvellan::platform
