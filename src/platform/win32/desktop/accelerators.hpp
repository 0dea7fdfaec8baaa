// The menu's shortcuts as Win32 accelerators: virtual keys with Ctrl and Shift, worked out for
// each keyboard layout from what its keys type, with the same rules as every backend
// (match_shortcut), so that Ctrl+Shift+3 and Ctrl+= mean the same on Turkish and US layouts.
#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <span>
#include <vector>

#include "platform/desktop/shortcuts.hpp"

namespace morvellan::platform {

// The accelerator entries of `shortcuts` on the layout `layout`; `commands[i]` is the command of
// `shortcuts[i]`. Combinations with Alt are never taken: on Windows AltGr is Ctrl+Alt, and a
// table entry for it would swallow characters typed with AltGr ("[" is AltGr+8 on Turkish).
std::vector<ACCEL> layout_accelerators(std::span<const Shortcut> shortcuts, std::span<const WORD> commands,
                                       HKL layout);

// The command of a key press with the modifiers held now, if the entries have it.
std::optional<WORD> accelerator_command(std::span<const ACCEL> entries, UINT virtual_key, bool ctrl,
                                        bool shift, bool alt);

// One accelerator table per keyboard layout, made the first time the layout is met (each
// thread may switch layouts at any time). UI thread.
class AcceleratorTables {
 public:
  AcceleratorTables(std::vector<Shortcut> shortcuts, std::vector<WORD> commands);
  AcceleratorTables(const AcceleratorTables&) = delete;
  AcceleratorTables& operator=(const AcceleratorTables&) = delete;
  ~AcceleratorTables();

  // Null when the table can't be made.
  HACCEL table(HKL layout);
  const std::vector<ACCEL>& entries(HKL layout);

 private:
  struct Entry {
    std::vector<ACCEL> entries;
    HACCEL table = nullptr;
  };
  Entry& entry(HKL layout);

  std::vector<Shortcut> shortcuts_;
  std::vector<WORD> commands_;
  std::map<HKL, Entry> layouts_;
};

}  // namespace morvellan::platform
