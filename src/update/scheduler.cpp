/*
 * Paces the scheduled checks and gives their thread waits that a stop request can cut short.
 */
#include "update/scheduler.hpp"

namespace morvellan {

void run_scheduled_checks(const std::function<bool(std::chrono::seconds)>& sleep_for,
                          const std::function<void()>& check) {
  if (!sleep_for(first_check_delay)) return;
  for (;;) {
    check();
    if (!sleep_for(check_interval)) return;
  }
}

void StopSignal::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  cv_.notify_all();
}

bool StopSignal::sleep_for(std::chrono::nanoseconds duration) {
  std::unique_lock lock(mutex_);
  // wait_for returns the predicate's value, so a full wait gives true and a stop, even an earlier
  // one, gives false.
  return !cv_.wait_for(lock, duration, [this] { return stopped_; });
}

void StopSignal::mark_done() {
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  cv_.notify_all();
}

bool StopSignal::wait_done() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [this] { return stopped_ || done_; });
  if (stopped_) return false;
  // Uses up this mark, so the next wait needs a new mark_done().
  done_ = false;
  return true;
}

}  // namespace morvellan
