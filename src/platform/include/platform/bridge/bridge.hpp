// The command bridge: how pages call the program's commands. Every page and frame gets the
// page-side object; its calls arrive as requests on the bridge scheme, whose Origin the engine
// sets, so the caller is known without trusting anything the page sends. The access check runs
// before a call reaches the program.
#pragma once

#include <string>
#include <string_view>

#include "platform/bridge/access.hpp"
#include "platform/bridge/call.hpp"

namespace morvellan::platform {

class Shell;

inline constexpr std::string_view bridge_scheme = "morvellan-kopru";
// The shell's own command that pages may call: the running version.
inline constexpr std::string_view version_command = "uygulama:surum";

struct BridgeSettings {
  AccessTable access;
  std::string version;
  CommandHandler handler;  // the program's commands; called on the UI thread
};

// Registers the bridge scheme on the shell's web context and puts the page scripts into every
// window's pages. Called once before the shell runs.
void install_bridge(Shell& shell, BridgeSettings settings);

}  // namespace morvellan::platform
