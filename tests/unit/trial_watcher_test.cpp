// The watcher's verdict on a trial start, with a real process on the other end of the channel:
// it confirms, calls the trial off, ends or crashes in start-up, or hangs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <ostream>

#include "gtk/update/trial_watcher.hpp"

namespace {

using namespace std::chrono_literals;
using morvellan::platform::TrialOutcome;
using morvellan::platform::watch_trial;

struct TrialRow {
  const char* name;
  std::function<void(int channel)> new_version;  // runs in the child; returning ends it
  TrialOutcome expected;
};

void PrintTo(const TrialRow& row, std::ostream* os) { *os << row.name; }

class Trial : public testing::TestWithParam<TrialRow> {};

void send_byte(int channel, char byte) { ASSERT_EQ(send(channel, &byte, 1, MSG_NOSIGNAL), 1); }

TEST_P(Trial, WatcherSeesHowTheNewVersionStarted) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ends[1]);
    GetParam().new_version(ends[0]);
    _exit(0);
  }
  close(ends[0]);
  const auto outcome = watch_trial(ends[1], child, 3s);
  close(ends[1]);
  EXPECT_EQ(outcome, GetParam().expected);
  // A hung one was ended; every other one ends on its own.
  int state = 0;
  if (GetParam().expected != TrialOutcome::timed_out) kill(child, SIGKILL);
  ASSERT_EQ(waitpid(child, &state, 0), child);
  if (GetParam().expected == TrialOutcome::timed_out) {
    ASSERT_TRUE(WIFSIGNALED(state));
    EXPECT_EQ(WTERMSIG(state), SIGKILL);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Trial,
    testing::Values(
        TrialRow{"ConfirmsItsFirstWindow",
                 [](int channel) {
                   send_byte(channel, morvellan::platform::trial_started);
                   send_byte(channel, morvellan::platform::trial_confirmed);
                   pause();
                 },
                 TrialOutcome::confirmed},
        TrialRow{"ConfirmsAndEndsAtOnce",
                 [](int channel) { send_byte(channel, morvellan::platform::trial_confirmed); },
                 TrialOutcome::confirmed},
        TrialRow{"CallsItOffAndGoesOnAsTheOldVersion",
                 [](int channel) {
                   send_byte(channel, morvellan::platform::trial_called_off);
                   pause();
                 },
                 TrialOutcome::called_off},
        // A start-up failure ends the process with a report (the page guard missing, say).
        TrialRow{"EndsInStartUp",
                 [](int channel) {
                   send_byte(channel, morvellan::platform::trial_started);
                   _exit(1);
                 },
                 TrialOutcome::died},
        TrialRow{"CrashesInStartUp",
                 [](int channel) {
                   send_byte(channel, morvellan::platform::trial_started);
                   abort();
                 },
                 TrialOutcome::died},
        TrialRow{"SendsSomethingElseThenEnds",
                 [](int channel) {
                   send_byte(channel, morvellan::platform::trial_started);
                   send_byte(channel, 'x');
                   usleep(100'000);
                 },
                 TrialOutcome::died},
        // The updating process was ended before its exec (or the loader refused the new version).
        TrialRow{"NeverRuns", [](int) { _exit(127); }, TrialOutcome::never_started},
        TrialRow{"KilledBeforeItRuns", [](int) { raise(SIGKILL); }, TrialOutcome::never_started},
        TrialRow{"Hangs",
                 [](int channel) {
                   send_byte(channel, morvellan::platform::trial_started);
                   pause();
                 },
                 TrialOutcome::timed_out},
        TrialRow{"HangsBeforeItRuns", [](int) { pause(); }, TrialOutcome::timed_out}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
