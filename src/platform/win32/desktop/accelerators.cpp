#include "win32/desktop/accelerators.hpp"

#include <array>

namespace morvellan::platform {
namespace {

// The keys a shortcut can be on: letters, digits, the punctuation keys and the keypad's + and -.
std::vector<UINT> candidate_keys() {
  std::vector<UINT> keys;
  for (UINT k = '0'; k <= '9'; ++k) keys.push_back(k);
  for (UINT k = 'A'; k <= 'Z'; ++k) keys.push_back(k);
  for (UINT k : {VK_OEM_1, VK_OEM_PLUS, VK_OEM_COMMA, VK_OEM_MINUS, VK_OEM_PERIOD, VK_OEM_2, VK_OEM_3,
                 VK_OEM_4, VK_OEM_5, VK_OEM_6, VK_OEM_7, VK_OEM_8, VK_OEM_102, VK_ADD, VK_SUBTRACT})
    keys.push_back(k);
  return keys;
}

// The character a key types on `layout` with Shift as given and no other modifier; 0 for none.
std::uint32_t typed_char(UINT key, UINT scan, bool shift, HKL layout) {
  std::array<BYTE, 256> state{};
  if (shift) state[VK_SHIFT] = state[VK_LSHIFT] = 0x80;
  std::array<wchar_t, 8> out{};
  // Flag 4: leave the keyboard's dead-key state alone (Windows 10 1607 on).
  int n = ToUnicodeEx(key, scan, state.data(), out.data(), static_cast<int>(out.size()), 4, layout);
  if (n < 0) {
    // A dead key: where the flag is not honoured, a second press takes the pending accent back out.
    ToUnicodeEx(key, scan, state.data(), out.data(), static_cast<int>(out.size()), 4, layout);
    return 0;
  }
  if (n != 1 || (out[0] >= 0xd800 && out[0] < 0xe000)) return 0;
  return out[0];
}

// The keypad's plus zooms in like "=" (browsers do the same); its minus types "-" and so follows
// the rules by itself.
constexpr char kKeypadPlusMeans = '=';

}  // namespace

std::vector<ACCEL> layout_accelerators(std::span<const Shortcut> shortcuts, std::span<const WORD> commands,
                                       HKL layout) {
  std::vector<ACCEL> entries;
  for (UINT key : candidate_keys()) {
    const UINT scan = MapVirtualKeyExW(key, MAPVK_VK_TO_VSC, layout);
    for (bool shift : {false, true}) {
      KeyInput press;
      press.ctrl = true;
      press.shift = shift;
      press.typed = typed_char(key, scan, shift, layout);
      press.base = typed_char(key, scan, false, layout);
      // Set-1 scan codes of the main block are the evdev key codes; the rules speak X11's (+8).
      press.keycode = static_cast<std::uint16_t>(scan + 8);
      auto index = match_shortcut(shortcuts, press);
      if (!index && key == VK_ADD && !shift)
        for (std::size_t i = 0; i < shortcuts.size(); ++i)
          if (shortcuts[i].key == kKeypadPlusMeans && !shortcuts[i].shift) index = i;
      if (!index || *index >= commands.size() || commands[*index] == 0) continue;
      entries.push_back(ACCEL{static_cast<BYTE>(FVIRTKEY | FCONTROL | (shift ? FSHIFT : 0)),
                              static_cast<WORD>(key), commands[*index]});
    }
  }
  return entries;
}

std::optional<WORD> accelerator_command(std::span<const ACCEL> entries, UINT virtual_key, bool ctrl,
                                        bool shift, bool alt) {
  const BYTE held = static_cast<BYTE>((ctrl ? FCONTROL : 0) | (shift ? FSHIFT : 0) | (alt ? FALT : 0));
  for (const auto& entry : entries)
    if (entry.key == virtual_key && (entry.fVirt & (FCONTROL | FSHIFT | FALT)) == held) return entry.cmd;
  return std::nullopt;
}

AcceleratorTables::AcceleratorTables(std::vector<Shortcut> shortcuts, std::vector<WORD> commands)
    : shortcuts_(std::move(shortcuts)), commands_(std::move(commands)) {}

AcceleratorTables::~AcceleratorTables() {
  for (auto& [layout, entry] : layouts_)
    if (entry.table) DestroyAcceleratorTable(entry.table);
}

AcceleratorTables::Entry& AcceleratorTables::entry(HKL layout) {
  auto found = layouts_.find(layout);
  if (found != layouts_.end()) return found->second;
  Entry made;
  made.entries = layout_accelerators(shortcuts_, commands_, layout);
  if (!made.entries.empty())
    made.table = CreateAcceleratorTableW(made.entries.data(), static_cast<int>(made.entries.size()));
  return layouts_.emplace(layout, std::move(made)).first->second;
}

HACCEL AcceleratorTables::table(HKL layout) { return entry(layout).table; }
const std::vector<ACCEL>& AcceleratorTables::entries(HKL layout) { return entry(layout).entries; }

}  // namespace morvellan::platform
