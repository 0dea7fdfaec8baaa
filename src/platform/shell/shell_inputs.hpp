// What the program gives the shell before it runs, as each backend's record of the application
// holds it: the settings, the managed state, the hooks the platform's other rooms register
// (`Hooks`, of the backend's own kinds), the set-up step and the second-launch hand-over.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/shell/app.hpp"

namespace morvellan::platform {

template <class Hooks>
struct ShellInputs {
  ShellSettings settings;
  std::shared_ptr<ProgramState> state;
  Hooks hooks;
  std::function<Result<>(App)> setup;
  std::function<void(App, std::vector<std::string>, std::string)> second_launch;
};

}  // namespace morvellan::platform
