// Restart after an update: this process becomes the newly installed executable (exec), once a
// probe run has shown that it loads; otherwise the previous version is swapped back. The exec'd
// version is then on trial until its first window is on screen (trial.hpp).
#pragma once

#include <chrono>
#include <filesystem>

#include "platform/core/error.hpp"
#include "platform/shell/app.hpp"
#include "platform/update/install.hpp"

namespace morvellan::platform {

// Runs `executable --probe` with no input or output and waits up to `timeout`: an error when it
// can't be started, fails, or doesn't end in time (then it is killed).
Result<> probe_executable(const std::filesystem::path& executable, std::chrono::milliseconds timeout);

// Probes the newly installed executable, starts the watcher of its trial start (trial.hpp), gives
// up the instance guard's bus name, then execs it. Returns only when the probe, the watcher or the
// exec failed: then the previous tree is back in place (and the name taken back), and this
// process goes on as the old version.
Result<> restart(const App& app, const InstallPlace& location,
                 std::chrono::milliseconds probe_timeout = std::chrono::seconds(60));

}  // namespace morvellan::platform
