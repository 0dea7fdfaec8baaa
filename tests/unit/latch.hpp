// A single-use countdown for tests that hand a moment from one thread to another, as std::latch
// does. std::latch waits through std::atomic::wait, which MinGW's GCC 12 library builds on its
// fallback waiter pool where a count_down can miss a waiting thread (seen under Wine: the test
// hung for good); a mutex and a condition variable wake it on every system.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace morvellan::test {

class Latch {
 public:
  explicit Latch(std::ptrdiff_t count) : count_(count) {}
  Latch(const Latch&) = delete;
  Latch& operator=(const Latch&) = delete;

  void count_down() {
    std::lock_guard k(mutex_);
    if (count_ > 0 && --count_ == 0) cv_.notify_all();
  }
  void wait() {
    std::unique_lock k(mutex_);
    cv_.wait(k, [this] { return count_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::ptrdiff_t count_;
};

}  // namespace morvellan::test
