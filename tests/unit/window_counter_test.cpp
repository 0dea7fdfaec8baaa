/*
 * Checks that window labels come from one counter shared by all threads, measuring from the first
 * label drawn instead of assuming where counting starts.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "shell/panel_windows.hpp"

using morvellan::next_window_label;

TEST(WindowCounter, LabelsCountUpAndNeverRepeatAcrossThreads) {
  auto first = next_window_label();
  ASSERT_EQ(first.rfind("p-", 0), 0u);
  auto n = std::stoul(first.substr(2));
  EXPECT_EQ(next_window_label(), "p-" + std::to_string(n + 1));

  constexpr int kThreads = 4, kPerThread = 500;
  std::vector<std::vector<std::string>> labels(kThreads);
  {
    // Each jthread joins when this block ends, so labels is complete before it is read.
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i)
      threads.emplace_back([&, i] {
        for (int j = 0; j < kPerThread; ++j) labels[i].push_back(next_window_label());
      });
  }
  std::set<std::string> all;
  for (auto& e : labels) all.insert(e.begin(), e.end());
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kPerThread));
  // Labels n and n + 1 went first, then 2000 to the threads.
  EXPECT_EQ(next_window_label(), "p-" + std::to_string(n + 2 + kThreads * kPerThread));
}
