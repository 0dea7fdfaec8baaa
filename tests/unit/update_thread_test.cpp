// The update-check thread's waits: a stop request ends them at once, so the thread can be joined
// when the program ends.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "update/scheduler.hpp"

namespace morvellan {
namespace {

using namespace std::chrono_literals;

TEST(StopSignal, StopEndsALongSleepAtOnce) {
  StopSignal signal;
  bool slept_through = true;
  auto started = std::chrono::steady_clock::now();
  std::thread sleeper([&] { slept_through = signal.sleep_for(check_interval); });
  std::this_thread::sleep_for(50ms);
  signal.stop();
  sleeper.join();
  EXPECT_FALSE(slept_through);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
}

TEST(StopSignal, SleepWithoutStopGoesOn) {
  StopSignal signal;
  auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(signal.sleep_for(20ms));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 20ms);
}

TEST(StopSignal, AfterStopNothingWaits) {
  StopSignal signal;
  signal.stop();
  EXPECT_FALSE(signal.sleep_for(check_interval));
  EXPECT_FALSE(signal.wait_done());
}

TEST(StopSignal, WaitForWorkEndsWhenItIsDoneOrOnStop) {
  StopSignal signal;
  std::thread worker([&] { signal.mark_done(); });
  EXPECT_TRUE(signal.wait_done());
  worker.join();
  // Each wait takes one mark: a second wait lasts until the stop.
  bool done = true;
  std::thread waiter([&] { done = signal.wait_done(); });
  std::this_thread::sleep_for(50ms);
  signal.stop();
  waiter.join();
  EXPECT_FALSE(done);
}

// The thread's loop, with the real signal: the scheduled checks end when it is stopped.
TEST(StopSignal, ScheduledChecksEndOnStop) {
  StopSignal signal;
  int checks = 0;
  std::thread loop([&] {
    run_scheduled_checks([&](std::chrono::seconds) { return signal.sleep_for(1ms); },
                         [&] {
                           if (++checks == 3) signal.stop();
                         });
  });
  loop.join();
  EXPECT_EQ(checks, 3);
}

}  // namespace
}  // namespace morvellan
