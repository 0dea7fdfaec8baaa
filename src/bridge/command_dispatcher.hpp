// The program's single command handler behind the bridge: the four commands by name.
#pragma once

#include "navigation/program_config.hpp"
#include "platform/bridge/call.hpp"

namespace morvellan {

// Runs the command the call names, matched byte for byte ("bildir", "rozet", "pencere",
// "tarayici"); any other name is declined (false) and left to the bridge to answer. Called on the
// UI thread; "pencere" goes on on the async runtime after it has returned.
bool dispatch_command(const ProgramConfig& config, platform::CommandCall call);

}  // namespace morvellan
