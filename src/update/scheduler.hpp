// When the scheduled update checks run: 8 seconds after set-up, then 6 hours after the end of
// each check.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace morvellan {

inline constexpr std::chrono::seconds first_check_delay{8};
inline constexpr std::chrono::seconds check_interval{6 * 60 * 60};

// The update-check thread's loop. `sleep_for` waits and returns true to go on, false once the
// thread is to stop; `check` runs one scheduled check to its end, however long its confirmation
// box stays open.
void run_scheduled_checks(const std::function<bool(std::chrono::seconds)>& sleep_for,
                          const std::function<void()>& check);

// What the update-check thread waits on instead of sleeping: a stop request ends its waits at
// once, so the thread can be joined when the program ends.
class StopSignal {
 public:
  void stop();
  // Waits `duration`; false when stopped before or meanwhile.
  bool sleep_for(std::chrono::nanoseconds duration);
  // Called from any thread when the work waited for has ended.
  void mark_done();
  // Waits until mark_done() has been called since the last wait; false when stopped first.
  bool wait_done();

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stopped_ = false;
  bool done_ = false;
};

}  // namespace morvellan
