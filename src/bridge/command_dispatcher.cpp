/*
 * Finds a call's command by name in a constant table and hands the call to the function beside it.
 */
#include "bridge/command_dispatcher.hpp"

#include <array>
#include <utility>

#include "bridge/badge_command.hpp"
#include "bridge/browser_command.hpp"
#include "bridge/notify_command.hpp"
#include "bridge/window_command.hpp"

namespace morvellan {
namespace {

using CommandFn = void (*)(const ProgramConfig&, platform::CommandCall);

// A command that needs nothing of the configuration.
template <void (*Command)(platform::CommandCall)>
void without_config(const ProgramConfig&, platform::CommandCall call) {
  Command(std::move(call));
}

// The size must equal the number of rows: a larger one would leave an entry with an empty name and
// a null function, which a call with an empty name would run.
constexpr std::array<std::pair<std::string_view, CommandFn>, 4> commands{{
    {"bildir", without_config<notify_command>},
    {"rozet", without_config<badge_command>},
    {"pencere", window_command},
    {"tarayici", without_config<browser_command>},
}};

}  // namespace

bool dispatch_command(const ProgramConfig& config, platform::CommandCall call) {
  for (const auto& [name, body] : commands) {
    if (call.name == name) {
      body(config, std::move(call));
      // The search must end here, because the call has been moved from.
      return true;
    }
  }
  return false;
}

}  // namespace morvellan
