// UI-thread checks: a UI-thread entry point called from another thread ends the process with a
// report naming the call, in every build; the UI thread itself passes.
#include "platform/core/ui_thread.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <utility>

#include "gtk/shell/app_impl.hpp"
#include "platform/shell/app.hpp"

namespace morvellan::platform {
namespace {

template <class F>
void on_other_thread(F&& work) {
  std::thread(std::forward<F>(work)).join();
}

class UiThreadCheck : public testing::Test {
 protected:
  // The process has threads of its own (GLib's): the child starts afresh and runs this test only.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(UiThreadCheck, CheckOffTheUiThreadEndsTheProcessWithAReport) {
  EXPECT_DEATH(
      {
        mark_ui_thread();
        on_other_thread([] { assert_ui_thread(); });
      },
      "UI-thread call off the UI thread: .*TestBody.* \\(.*ui_thread_test\\.cpp:[0-9]+\\)");
}

TEST_F(UiThreadCheck, CheckBeforeAnyUiThreadIsMarkedEndsTheProcess) {
  EXPECT_DEATH(assert_ui_thread(), "UI-thread call off the UI thread: .*ui_thread_test\\.cpp:[0-9]+");
}

TEST_F(UiThreadCheck, WindowLookupOffTheUiThreadEndsTheProcess) {
  App app(std::make_shared<AppImpl>());
  EXPECT_DEATH(
      {
        mark_ui_thread();
        on_other_thread([&app] { (void)app.find_window("main"); });
      },
      "UI-thread call off the UI thread: .*App::find_window.* \\(.*shell/app\\.cpp:[0-9]+\\)");
}

TEST_F(UiThreadCheck, UiThreadPasses) {
  mark_ui_thread();
  EXPECT_TRUE(is_ui_thread());
  assert_ui_thread();
  App app(std::make_shared<AppImpl>());
  EXPECT_EQ(app.find_window("main"), std::nullopt);
  EXPECT_TRUE(app.windows().empty());
  bool other_is_ui = true;
  on_other_thread([&] { other_is_ui = is_ui_thread(); });
  EXPECT_FALSE(other_is_ui);
}

}  // namespace
}  // namespace morvellan::platform
