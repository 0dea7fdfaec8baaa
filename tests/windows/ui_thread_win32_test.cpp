// The UI-thread queue on Windows, in this process: work posted from other threads runs on the
// thread that pumps messages, in order, never inline; run_on_ui hands results back; closing the
// queue destroys queued and later work unrun and releases a worker waiting on it.
#include "platform/core/ui_thread.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace morvellan::platform {
namespace {

// Pumps the thread's messages until `done` or the deadline.
template <class Pred>
bool pump_until(Pred done, std::chrono::seconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return true;
}

// Destroying it marks the flag: tells work destroyed unrun from work that ran.
struct Witness {
  std::shared_ptr<std::atomic<bool>> destroyed = std::make_shared<std::atomic<bool>>(false);
  Witness() = default;
  Witness(const Witness&) = default;
  ~Witness() {
    if (destroyed.use_count() == 2) *destroyed = true;  // the test's copy and this, the last queued one
  }
};

// One process for the whole queue: it is closed once, at the end.
TEST(UiQueue, PostRunOnUiAndClose) {
  mark_ui_thread();
  ASSERT_TRUE(is_ui_thread());

  // Posted from workers: runs here, in the order of each worker's posts, never inline.
  std::vector<int> order;
  std::atomic<int> posted = 0;
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) post_to_ui([&order, i] { order.push_back(i); });
    posted = 1;
  });
  worker.join();
  bool inline_run = false;
  post_to_ui([&] { inline_run = true; });
  EXPECT_FALSE(inline_run);
  ASSERT_TRUE(pump_until([&] { return order.size() == 100 && inline_run; }));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);

  // run_on_ui from a worker waits for the UI thread's answer; on the UI thread it runs inline.
  std::atomic<int> answer = 0;
  std::atomic<bool> on_ui = false;
  std::thread asking([&] {
    answer = run_on_ui([&] {
      on_ui = is_ui_thread();
      return 42;
    });
  });
  ASSERT_TRUE(pump_until([&] { return answer.load() == 42; }));
  asking.join();
  EXPECT_TRUE(on_ui);
  EXPECT_EQ(run_on_ui([] { return 7; }), 7);

  // Closing: work still queued is destroyed unrun, a worker waiting is released with UiClosed,
  // and work posted later is destroyed at once.
  Witness queued;
  bool queued_ran = false;
  post_to_ui([queued, &queued_ran] { queued_ran = true; });
  std::atomic<bool> released = false;
  std::atomic<bool> waiting_ran = false;
  std::thread waiting([&] {
    try {
      run_on_ui([&] { waiting_ran = true; });
    } catch (const UiClosed&) {
      released = true;
    }
  });
  // The waiting worker's work is queued before the queue closes.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  close_ui_queue();
  EXPECT_TRUE(ui_queue_closed());
  waiting.join();
  EXPECT_TRUE(released);
  EXPECT_FALSE(waiting_ran);
  EXPECT_TRUE(*queued.destroyed);
  Witness later;
  bool later_ran = false;
  post_to_ui([later, &later_ran] { later_ran = true; });
  EXPECT_TRUE(*later.destroyed);
  pump_until([] { return false; }, std::chrono::seconds(1));
  EXPECT_FALSE(queued_ran);
  EXPECT_FALSE(later_ran);
}

}  // namespace
}  // namespace morvellan::platform
