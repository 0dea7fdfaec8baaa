// The probe run: a freshly installed executable started with this one argument only shows that it
// loads and links on this machine, and exits 0 at once, writing nothing. The updater runs it
// before handing the process over, and swaps the old version back when it fails.
#pragma once

#include <string_view>

namespace morvellan::platform {

inline constexpr std::string_view probe_argument = "--probe";

inline bool is_probe_run(int argc, char** argv) { return argc == 2 && argv[1] == probe_argument; }

}  // namespace morvellan::platform
