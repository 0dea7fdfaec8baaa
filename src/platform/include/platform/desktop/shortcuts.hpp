// Keyboard shortcuts of the menu: their notation ("CmdOrCtrl+Shift+3") and which shortcut a key
// press means on the user's keyboard layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/error.hpp"

namespace morvellan::platform {

// Control plus an optional Shift plus one key: a lower-case ASCII letter, a digit or one of
// "[", "]", "=", "-", ",".
struct Shortcut {
  bool shift = false;
  char key = 0;
  friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

// Reads the notation "CmdOrCtrl[+Shift]+<key>" ("Ctrl", "Control" and "CommandOrControl" are
// read as "CmdOrCtrl"; a letter may be written in either case).
Result<Shortcut> parse_shortcut(std::string_view text);

// A key press as the toolkit reports it, reduced to what the matching needs.
struct KeyInput {
  bool ctrl = false;
  bool shift = false;
  bool altgr = false;         // the third-level chooser (AltGr)
  bool other = false;         // Alt, Super, Hyper or Meta
  std::uint32_t typed = 0;    // keyval the key typed with the modifiers held
  std::uint32_t base = 0;     // keyval of the same key without any modifier, in the active layout
  std::uint16_t keycode = 0;  // hardware keycode (evdev + 8, as X11 and Wayland report it)
};

// Which of `shortcuts` the key press means, if any. In this order:
//  1. Letters and digits by the key's own character in the active layout, with Shift as pressed:
//     Ctrl+Shift+3 is the 3-key with Shift on every layout (it types "#" on US, "^" on Turkish),
//     and stays apart from Ctrl+3.
//  2. "[", "]", "=", "-", "," by the character typed, however the layout reaches it (Turkish:
//     "=" is Shift+0, "[" and "]" are AltGr+8 and AltGr+9).
//  3. A key whose own character is not an ASCII letter or digit (ğ, ü, ö, *, Cyrillic …) stands
//     for the key at its place on the US layout, so Ctrl+ğ is Ctrl+[ on the Turkish layout and
//     the letters work on non-Latin layouts. Dvorak's letters keep their own meaning (rule 1).
// Alt, Super and Meta rule a press out; AltGr only counts when it produced the character (2).
std::optional<std::size_t> match_shortcut(std::span<const Shortcut> shortcuts, const KeyInput& press);

}  // namespace morvellan::platform
