// The program's managed state: one record, registered with the window shell at start-up and
// reached through every copy of the application handle (`app.state()`).
#pragma once

#include "navigation/program_config.hpp"
#include "navigation/program_hooks.hpp"
#include "navigation/zoom.hpp"
#include "platform/shell/app.hpp"

namespace morvellan {

struct ProgramState {
  ProgramConfig config;
  // The calls that go up from the lower folders, filled in by start-up.
  ProgramHooks hooks;
  // The windows' zoom factors, behind their own lock.
  Yakinlik zoom;
};

}  // namespace morvellan
