#include "platform/gorev_havuzu.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>

using morvellan::platform::GorevHavuzu;

TEST(GorevHavuzu, BlockingWorkDoesNotStarveWorkers) {
  auto& havuz = GorevHavuzu::ortak();
  std::latch birakildi(1);
  // Blocking work holds its thread until a worker task releases it: with one shared pool of
  // busy threads this would deadlock.
  auto bekleyen = havuz.engelleyen([&] {
    birakildi.wait();
    return 7;
  });
  havuz.gonder([&] { birakildi.count_down(); });
  EXPECT_EQ(bekleyen.get(), 7);
}

TEST(GorevHavuzu, TasksRunConcurrently) {
  auto& havuz = GorevHavuzu::ortak();
  std::latch ikisi(2);
  std::atomic<int> bitti = 0;
  for (int i = 0; i < 2; ++i)
    havuz.gonder([&] {
      ikisi.arrive_and_wait();  // needs both tasks running at once
      ++bitti;
    });
  while (bitti.load() < 2) std::this_thread::yield();
  EXPECT_EQ(bitti.load(), 2);
}
