// Zoom arithmetic: steps on tenths, the clamps, the reset, one entry per window.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "navigation/zoom.hpp"

namespace {

using morvellan::Yakinlik;
using morvellan::zoom_step;

struct Step {
  const char* name;
  double z, d, expected;
};

class ZoomStep : public testing::TestWithParam<Step> {};

TEST_P(ZoomStep, RoundsToTenthsThenClamps) {
  EXPECT_EQ(zoom_step(GetParam().z, GetParam().d), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ZoomStep,
    testing::Values(Step{"UpFromOne", 1.0, 0.1, 1.1}, Step{"DownFromOne", 1.0, -0.1, 0.9},
                    Step{"UpToTheTop", 1.9, 0.1, 2.0}, Step{"UpAtTheTop", 2.0, 0.1, 2.0},
                    Step{"DownToTheBottom", 0.6, -0.1, 0.5}, Step{"DownAtTheBottom", 0.5, -0.1, 0.5},
                    Step{"UpFromTheBottom", 0.5, 0.1, 0.6}, Step{"DownFromTheTop", 2.0, -0.1, 1.9},
                    // 0.7 + 0.1 is 0.7999…: without the rounding it would drift off the tenths.
                    Step{"InexactSum", 0.7, 0.1, 0.8},
                    // Exact halves go away from zero (12.5 → 13), not to even.
                    Step{"HalfGoesUp", 1.25, 0.0, 1.3}, Step{"AnotherHalfGoesUp", 0.75, 0.0, 0.8},
                    // Rounding comes before the clamp: 0.45 + 0.0 rounds to 0.5, 2.04 to 2.0.
                    Step{"RoundedIntoRangeBelow", 0.45, 0.0, 0.5},
                    Step{"RoundedIntoRangeAbove", 2.04, 0.0, 2.0}, Step{"FarBelow", 0.1, -0.1, 0.5},
                    Step{"FarAbove", 5.0, 0.1, 2.0}),
    [](const testing::TestParamInfo<Step>& i) { return i.param.name; });

// One event of a zoom script: +1 in, -1 out, 0 reset; and the window it goes to.
struct Event {
  const char* label;
  int direction;
};

struct Case {
  const char* name;
  std::vector<Event> events;
  std::vector<std::pair<const char*, double>> at_end;
};

class ZoomState : public testing::TestWithParam<Case> {};

TEST_P(ZoomState, StoresAndAppliesEachStep) {
  Yakinlik zoom;
  for (const auto& event : GetParam().events) {
    double previous = zoom.level(event.label);
    std::vector<double> applied;
    auto apply = [&](double z) { applied.push_back(z); };
    double result = event.direction == 0 ? zoom.reset(event.label, apply)
                                         : zoom.step(event.label, event.direction * 0.1, apply);
    // What the web view gets is what is stored, once per event.
    ASSERT_EQ(applied, std::vector<double>{result});
    EXPECT_EQ(zoom.level(event.label), result);
    EXPECT_EQ(result, event.direction == 0 ? 1.0 : zoom_step(previous, event.direction * 0.1));
    // Always a whole number of tenths, within the range.
    EXPECT_EQ(std::round(result * 10.0) / 10.0, result);
    EXPECT_GE(result, 0.5);
    EXPECT_LE(result, 2.0);
  }
  for (const auto& [label, scale] : GetParam().at_end) EXPECT_EQ(zoom.level(label), scale) << label;
}

std::vector<Event> times(const char* label, int direction, int n) {
  return std::vector<Event>(n, Event{label, direction});
}

std::vector<Event> concat(std::initializer_list<std::vector<Event>> parts) {
  std::vector<Event> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ZoomState,
    testing::Values(
        Case{"SixUpGive160Percent", times("main", 1, 6), {{"main", 1.6}}},
        Case{"TenUpReachTheTopAndStay", times("main", 1, 12), {{"main", 2.0}}},
        Case{"FiveDownReachTheBottomAndStay", times("main", -1, 7), {{"main", 0.5}}},
        Case{"ResetAfterSixUp", concat({times("main", 1, 6), times("main", 0, 1)}), {{"main", 1.0}}},
        Case{"ResetOfAWindowWithoutEntry", times("p-3", 0, 1), {{"p-3", 1.0}}},
        Case{"UpFromTheBottom", concat({times("main", -1, 6), times("main", 1, 1)}), {{"main", 0.6}}},
        Case{
            "DownAndUpComeBackExactly", concat({times("main", 1, 7), times("main", -1, 7)}), {{"main", 1.0}}},
        Case{"OtherWindowsUntouched",
             concat({times("p-1", 1, 3), times("main", -1, 2), times("p-1", 0, 1), times("p-2", 1, 1)}),
             {{"main", 0.8}, {"p-1", 1.0}, {"p-2", 1.1}, {"p-9", 1.0}}},
        Case{"LongWalkStaysOnTenths",
             concat({times("main", 1, 4), times("main", -1, 9), times("main", 1, 17), times("main", -1, 3)}),
             {{"main", 1.7}}}),
    [](const testing::TestParamInfo<Case>& i) { return i.param.name; });

TEST(Yakinlik, NewWindowCountsAsOne) {
  Yakinlik zoom;
  EXPECT_EQ(zoom.level("main"), 1.0);
  EXPECT_EQ(zoom.step("p-1", -0.1, nullptr), 0.9);
  EXPECT_EQ(zoom.level("main"), 1.0);
}

TEST(Yakinlik, StepsFromManyThreadsAreNotLost) {
  // The lock covers look-up to store: 5 steps up and 5 down per window, from two threads each,
  // must all count; a lost update would leave the window off 1.0.
  Yakinlik zoom;
  {
    std::vector<std::jthread> threads;
    for (const char* label : {"main", "p-1"})
      for (double d : {0.1, -0.1})
        threads.emplace_back([&zoom, label, d] {
          for (int i = 0; i < 5; ++i) zoom.step(label, d, nullptr);
        });
  }
  // Within the clamps every ordering of 5 up and 5 down from 1.0 ends on 1.0.
  EXPECT_EQ(zoom.level("main"), 1.0);
  EXPECT_EQ(zoom.level("p-1"), 1.0);
}

}  // namespace
