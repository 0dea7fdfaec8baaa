// The calls that go up from the lower program folders (navigation, bridge) to the folders above
// them (shell, update): start-up fills them in and keeps them in the program state (program_state.hpp), so no
// folder includes one above it.
#pragma once

#include <functional>

#include "platform/core/error.hpp"
#include "platform/shell/app.hpp"
#include "platform/shell/window.hpp"
#include "platform/url/url.hpp"

namespace morvellan {

struct ProgramHooks {
  // Opens a further panel window on an already validated panel address (shell/panel_windows).
  std::function<platform::Result<platform::Window>(platform::App, const platform::Url&)> open_window;
  // Starts a user-requested update check and returns at once (update/update).
  std::function<void(platform::App)> check_for_updates;
};

}  // namespace morvellan
