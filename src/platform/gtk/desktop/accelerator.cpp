/*
 * Appends the key after its modifiers, spelling some punctuation as GDK key names: '[' with shift
 * gives "<Primary><Shift>bracketleft", while '3' stays "3".
 */
#include "gtk/desktop/accelerator.hpp"

namespace morvellan::platform {

std::string gtk_accelerator(const Shortcut& shortcut) {
  std::string s = "<Primary>";
  if (shortcut.shift) s += "<Shift>";
  switch (shortcut.key) {
    case '[':
      return s + "bracketleft";
    case ']':
      return s + "bracketright";
    case '=':
      return s + "equal";
    case '-':
      return s + "minus";
    case ',':
      return s + "comma";
    default:
      return s + shortcut.key;
  }
}

}  // namespace morvellan::platform
