// The task runtime: tasks really run side by side, blocking work has threads of its own, and
// what blocking work returns or throws reaches its future. Every wait is bounded, so a broken
// pool fails the test instead of hanging it.
#include "platform/core/task_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <future>
#include "latch.hpp"
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/ui_thread.hpp"

namespace {

using morvellan::platform::TaskPool;
using morvellan::platform::ThreadPool;
using morvellan::platform::UiClosed;
using namespace std::chrono_literals;

// Ample on a loaded machine; what a broken pool costs before its test fails.
constexpr auto kPatience = 5s;

// A point where `expected` tasks meet: each arrives and waits, bounded, for all the others.
class Meeting {
 public:
  explicit Meeting(int expected) : expected_(expected) {}

  // Whether every task arrived within the patience.
  bool arrive_and_wait() {
    std::unique_lock lock(mutex_);
    ++arrived_;
    cv_.notify_all();
    return cv_.wait_for(lock, kPatience, [this] { return arrived_ >= expected_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  int arrived_ = 0;
  const int expected_;
};

// Hands `count` tasks to `submit` that each wait at one meeting for all the others. Per task:
// whether it met them all, or nothing when it never ended.
std::vector<std::optional<bool>> meet(int count, const std::function<void(std::function<void()>)>& submit) {
  // Shared with the tasks: a late task must not outlive what it touches.
  auto meeting = std::make_shared<Meeting>(count);
  std::vector<std::future<bool>> ends;
  for (int i = 0; i < count; ++i) {
    auto end = std::make_shared<std::promise<bool>>();
    ends.push_back(end->get_future());
    submit([meeting, end] { end->set_value(meeting->arrive_and_wait()); });
  }
  // Run one after another, every task but the last waits out its patience.
  const auto deadline = std::chrono::steady_clock::now() + count * kPatience + 1s;
  std::vector<std::optional<bool>> met;
  for (auto& end : ends) {
    if (end.wait_until(deadline) == std::future_status::ready)
      met.emplace_back(end.get());
    else
      met.emplace_back(std::nullopt);
  }
  return met;
}

TEST(TaskPool, TasksRunSideBySide) {
  auto met = meet(2, [](std::function<void()> task) { TaskPool::shared().submit(std::move(task)); });
  for (std::size_t i = 0; i < met.size(); ++i) {
    ASSERT_TRUE(met[i].has_value()) << "task " << i << " never ended";
    EXPECT_TRUE(*met[i]) << "task " << i << " ran while the other wasn't running";
  }
}

class ThreadCount : public testing::TestWithParam<int> {};

TEST_P(ThreadCount, PoolRunsThatManyTasksAtOnce) {
  const int count = GetParam();
  ThreadPool pool(count);
  auto met = meet(count, [&](std::function<void()> task) { pool.submit(std::move(task)); });
  for (std::size_t i = 0; i < met.size(); ++i) {
    ASSERT_TRUE(met[i].has_value()) << "task " << i << " never ended";
    EXPECT_TRUE(*met[i]) << "task " << i << " didn't meet all " << count << " at once";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ThreadCount, testing::Values(2, 3, 8));

// Blocking work that holds its thread until a worker task releases it. Were it run on the
// workers, the release would queue behind it and every piece would wait out its patience.
TEST(TaskPool, BlockingWorkLeavesTheWorkersFree) {
  struct Release {
    std::mutex mutex;
    std::condition_variable cv;
    bool given = false;
  };
  auto release = std::make_shared<Release>();
  auto& pool = TaskPool::shared();
  // More pieces than the machine has cores, so that they would take every worker there is.
  const std::size_t pieces = std::thread::hardware_concurrency() + 2;
  std::vector<std::future<bool>> released;
  for (std::size_t i = 0; i < pieces; ++i) {
    released.push_back(pool.blocking([release] {
      std::unique_lock lock(release->mutex);
      return release->cv.wait_for(lock, kPatience, [&] { return release->given; });
    }));
  }
  pool.submit([release] {
    std::lock_guard lock(release->mutex);
    release->given = true;
    release->cv.notify_all();
  });
  const auto deadline = std::chrono::steady_clock::now() + pieces * kPatience + 1s;
  for (std::size_t i = 0; i < pieces; ++i) {
    ASSERT_EQ(released[i].wait_until(deadline), std::future_status::ready) << "piece " << i << " never ended";
    EXPECT_TRUE(released[i].get()) << "piece " << i << " waited in vain for the worker task";
  }
}

TEST(TaskPool, BlockingWorkHandsBackItsResult) {
  auto result = TaskPool::shared().blocking([] { return std::string("3.2.0"); });
  ASSERT_EQ(result.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(result.get(), "3.2.0");
}

TEST(TaskPool, ExceptionOfBlockingWorkReachesItsFuture) {
  auto failed = TaskPool::shared().blocking([]() -> int { throw std::runtime_error("disk full"); });
  ASSERT_EQ(failed.wait_for(kPatience), std::future_status::ready);
  try {
    failed.get();
    ADD_FAILURE() << "the future gave a value";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "disk full");
  }
}

// The process's end destroys the shared pools: a task still running is waited for, so nothing of
// it runs on after the objects it uses are gone.
TEST(ThreadPool, EndingThePoolWaitsForTheRunningTask) {
  std::atomic<bool> done = false;
  {
    ThreadPool pool(1);
    morvellan::test::Latch started(1);
    pool.submit([&] {
      started.count_down();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      done = true;
    });
    started.wait();
  }
  EXPECT_TRUE(done.load());
}

// A task whose UI work was dropped at the end of the loop ends; the worker takes the next one.
TEST(ThreadPool, TaskEndedByUiClosedLeavesTheWorkerRunning) {
  ThreadPool pool(1);
  std::promise<int> next;
  pool.submit([] { throw UiClosed(); });
  pool.submit([&] { next.set_value(7); });
  auto result = next.get_future();
  ASSERT_EQ(result.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(result.get(), 7);
}

}  // namespace
