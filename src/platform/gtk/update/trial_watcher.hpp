// The watcher of a trial start (platform/update/trial.hpp). It is this executable again, started
// by the updating process just before that process execs the new version: it holds one end of a
// socket pair, the new version the other. The new version sends one byte when it runs and one
// once its first window is on screen; the end closing before that means it is gone. Every later
// version keeps to this: one that never confirms is ended and taken back at the deadline.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/update/install.hpp"

namespace morvellan::platform {

inline constexpr std::string_view watch_argument = "--update-watch";
// The new version's end of the channel: its number, in the new version's environment only.
inline constexpr char trial_channel_variable[] = "MORVELLAN_UPDATE_TRIAL";
// Set by the watcher for the previous version it starts again: the reason, for the user.
inline constexpr char rolled_back_variable[] = "MORVELLAN_UPDATE_ROLLED_BACK";

// The new version runs: sent first thing in main(), once it has taken the channel.
inline constexpr char trial_started = 's';
inline constexpr char trial_confirmed = 'y';
// The updating process couldn't exec the new version and puts the old tree back itself.
inline constexpr char trial_called_off = 'n';

// How long the new version has to show its first window.
inline constexpr std::chrono::seconds trial_deadline{90};

// Starts the watcher for the new version at `location` (the process that will exec it is this
// one) and returns this process's end of the channel, close-on-exec. `bus_name` is the instance
// guard's: the previous version is started again only once the new one has let it go.
Result<int> start_trial_watcher(const InstallPlace& location, const std::string& bus_name,
                                std::chrono::milliseconds deadline = trial_deadline);

// This process's environment with `name` set to `value`, for execve: built apart, as setenv is
// not safe while other threads run.
class Environment {
 public:
  Environment(std::string_view name, const std::string& value);
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;
  char** get() { return pointers_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};

enum class TrialOutcome {
  confirmed,
  called_off,
  died,            // the new version ran and ended before its first window
  never_started,   // the updating process ended before the new version ran (killed, say)
  timed_out,
};

// Waits on `channel` for the process `trial` to confirm. At the deadline it kills `trial` and
// waits for its end of the channel to close (timed_out).
TrialOutcome watch_trial(int channel, pid_t trial, std::chrono::milliseconds deadline);

// The watcher run (argv[1] == watch_argument): its exit code, or it becomes the previous version.
int run_trial_watcher(int argc, char** argv);

}  // namespace morvellan::platform
