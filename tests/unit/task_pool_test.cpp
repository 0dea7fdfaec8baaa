#include "platform/core/task_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <thread>

#include "platform/core/ui_thread.hpp"

using morvellan::platform::TaskPool;
using morvellan::platform::ThreadPool;
using morvellan::platform::UiClosed;

TEST(TaskPool, BlockingWorkDoesNotStarveWorkers) {
  auto& pool = TaskPool::shared();
  std::latch released(1);
  // Blocking work holds its thread until a worker task releases it: with one shared pool of
  // busy threads this would deadlock.
  auto pending = pool.blocking([&] {
    released.wait();
    return 7;
  });
  pool.submit([&] { released.count_down(); });
  EXPECT_EQ(pending.get(), 7);
}

TEST(TaskPool, TasksRunConcurrently) {
  auto& pool = TaskPool::shared();
  std::latch both(2);
  std::atomic<int> done = 0;
  for (int i = 0; i < 2; ++i)
    pool.submit([&] {
      both.arrive_and_wait();  // needs both tasks running at once
      ++done;
    });
  while (done.load() < 2) std::this_thread::yield();
  EXPECT_EQ(done.load(), 2);
}

// The process's end destroys the shared pools: a task still running is waited for, so nothing of
// it runs on after the objects it uses are gone.
TEST(ThreadPool, EndingThePoolWaitsForTheRunningTask) {
  std::atomic<bool> done = false;
  {
    ThreadPool pool(1);
    std::latch started(1);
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
  EXPECT_EQ(next.get_future().get(), 7);
}
