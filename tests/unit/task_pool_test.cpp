#include "platform/core/task_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>

using morvellan::platform::TaskPool;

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
