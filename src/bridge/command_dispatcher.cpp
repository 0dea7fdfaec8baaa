#include "bridge/command_dispatcher.hpp"

#include <array>
#include <utility>

#include "bridge/badge_command.hpp"
#include "bridge/browser_command.hpp"
#include "bridge/notify_command.hpp"
#include "bridge/window_command.hpp"

namespace morvellan {
namespace {

using CommandFn = void (*)(platform::CommandCall);

constexpr std::array<std::pair<std::string_view, CommandFn>, 4> commands{{
    {"bildir", notify_command},
    {"rozet", badge_command},
    {"pencere", window_command},
    {"tarayici", browser_command},
}};

}  // namespace

bool dispatch_command(platform::CommandCall call) {
  for (const auto& [name, body] : commands) {
    if (call.name == name) {
      body(std::move(call));
      return true;
    }
  }
  return false;
}

}  // namespace morvellan
