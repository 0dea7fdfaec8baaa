// The trial start of a new version: the installer keeps the old version beside it until the new
// one says it has passed its start-up, by setting a named event whose name it finds in
// MORVELLAN_TRIAL_EVENT (src/platform/win32/update/trial.cpp).
#pragma once

#include <string>

namespace setup_helper {

enum class TrialOutcome : int {
  started = 0,        // the event was set: the new version stands
  ended_early = 10,   // the process ended before it set the event
  timed_out = 11,     // neither within the time given: the process was ended
  not_started = 12,   // the process could not be created
};

// Starts `exe` in its own folder with MORVELLAN_TRIAL_EVENT naming a fresh manual-reset event and
// waits up to `seconds` for the event or the process' end. A process that failed is ended and
// waited for, so its files can be moved at once.
TrialOutcome run_trial(const std::wstring& exe, unsigned seconds);

}  // namespace setup_helper
