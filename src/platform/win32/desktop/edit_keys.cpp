#include "win32/desktop/edit_keys.hpp"

#include <windows.h>

#include <WebView2.h>

#include <vector>

#include "win32/shell/shell_win32.hpp"

namespace morvellan::platform {
namespace {

bool is_editing(PredefinedItem item) {
  switch (item) {
    case PredefinedItem::undo:
    case PredefinedItem::redo:
    case PredefinedItem::cut:
    case PredefinedItem::copy:
    case PredefinedItem::paste:
    case PredefinedItem::select_all:
      return true;
    default:
      return false;
  }
}

INPUT key(WORD virtual_key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtual_key;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

}  // namespace

void send_edit_keys(const Window& window, PredefinedItem item) {
  if (!is_editing(item)) return;
  auto shortcut = predefined_item_shortcut(item);
  auto* controller = web_view_controller(window);
  if (!shortcut || !controller) return;
  // A page's clipboard commands need the user's own key press (document.execCommand("paste")
  // is refused to scripts), so the item presses the keys: the web view takes them as typed. The
  // letters' virtual keys are the same on every Latin layout.
  if (FAILED(controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC))) return;
  const WORD letter = static_cast<WORD>(shortcut->key - 'a' + 'A');
  std::vector<INPUT> keys{key(VK_CONTROL, false)};
  if (shortcut->shift) keys.push_back(key(VK_SHIFT, false));
  keys.push_back(key(letter, false));
  keys.push_back(key(letter, true));
  if (shortcut->shift) keys.push_back(key(VK_SHIFT, true));
  keys.push_back(key(VK_CONTROL, true));
  SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
}

}  // namespace morvellan::platform
