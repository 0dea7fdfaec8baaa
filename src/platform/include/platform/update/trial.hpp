// The first start of a newly installed version is a trial. Before the updating process becomes
// the new version it starts a watcher; the new version confirms to it once its first window is on
// screen, and only then does the watcher remove the previous tree. When the new version dies
// first, or doesn't confirm in time, the watcher puts the previous tree back and starts it, and
// that start tells the user why. (When the updating process itself ends before the new version
// runs, the previous tree goes back and nothing starts.)
#pragma once

#include <optional>
#include <string>

#include "platform/shell/app.hpp"

namespace morvellan::platform {

// Called first in main(). The updater's own runs of the executable (the probe of a fresh install,
// the watcher of a trial) end here: the result is their exit code. For any other run nothing; on a
// trial start it takes over the channel to the watcher before a child process could inherit it.
std::optional<int> run_updater_entry(int argc, char** argv);

// UI thread, once the window labelled `label` has been created. On a trial start: confirms to
// the watcher as soon as that window is on screen, and returns true (the previous tree is the
// watcher's to remove). On any other start: false.
bool confirm_trial_when_shown(const App& app, const std::string& label);

// On the start of the previous version that a watcher put back: why the new version was given
// up (a Turkish text for the user). Nothing on any other start.
std::optional<std::string> rolled_back_update();

}  // namespace morvellan::platform
