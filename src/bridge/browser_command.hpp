// The command "tarayici": an address handed to the system's default handler.
#pragma once

#include "platform/bridge/call.hpp"

namespace morvellan {

// Reads "url" and passes it to the external-opening operation, which ignores what it can't open;
// answers null once "url" was read.
void browser_command(platform::CommandCall call);

}  // namespace morvellan
