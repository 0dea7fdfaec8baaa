// The first start after an update on Windows: the installer has replaced the files and started
// the new version itself, so there is no watcher, no previous tree kept and nothing to roll back
// here. Only the probe run of the executable ends early.
#include "platform/update/trial.hpp"

#include "platform/update/probe.hpp"

namespace morvellan::platform {

std::optional<int> run_updater_entry(int argc, char** argv) {
  if (is_probe_run(argc, argv)) return 0;
  return std::nullopt;
}

bool confirm_trial_when_shown(const App&, const std::string&) { return false; }

std::optional<std::string> rolled_back_update() { return std::nullopt; }

}  // namespace morvellan::platform
