// UI-thread checks: a UI-thread entry point called from another thread ends the process with a
// report naming the call, in every build; the UI thread itself passes. Closing the UI queue
// destroys queued work unrun and releases a worker waiting on it.
#include "platform/core/ui_thread.hpp"

#include <arpa/inet.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "gtk/shell/app_impl.hpp"
#include "platform/shell/app.hpp"
#include "platform/update/https.hpp"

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
      "UI-thread call off the UI thread: .*App::find_window.* \\(.*shell/app_handle\\.ipp:[0-9]+\\)");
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

// Closing the queue is for the whole process: each of these runs in a child of its own, which
// exits 0 only when every check held.
TEST_F(UiThreadCheck, ClosingTheQueueDestroysQueuedWorkUnrunAndDropsLaterWork) {
  EXPECT_EXIT(
      {
        mark_ui_thread();
        auto ran = std::make_shared<int>(0);
        post_to_ui([ran] { ++*ran; });
        std::weak_ptr<int> queued = ran;
        ran.reset();
        bool alive_before = !queued.expired();
        close_ui_queue();
        bool destroyed = queued.expired();
        auto later = std::make_shared<int>(0);
        post_to_ui([later] { ++*later; });
        bool later_dropped = later.use_count() == 1;
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::_Exit(alive_before && destroyed && later_dropped && *later == 0 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(UiThreadCheck, WorkerWaitingOnTheUiIsReleasedWhenTheQueueCloses) {
  EXPECT_EXIT(
      {
        mark_ui_thread();
        bool ran = false;
        bool released = false;
        std::thread worker([&] {
          try {
            run_on_ui([&] { ran = true; });
          } catch (const UiClosed&) {
            released = true;
          }
        });
        // Closed once the worker's callable is queued: it is the loop's only pending source.
        while (!g_main_context_pending(nullptr)) std::this_thread::yield();
        close_ui_queue();
        worker.join();
        std::_Exit(released && !ran ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(UiThreadCheck, PostedWorkRunsOnTheUiThread) {
  EXPECT_EXIT(
      {
        mark_ui_thread();
        bool on_ui = false;
        std::atomic<int> answer = 0;
        std::thread worker([&] {
          answer = run_on_ui([&] {
            on_ui = is_ui_thread();
            return 42;
          });
        });
        while (answer.load() == 0) g_main_context_iteration(nullptr, FALSE);
        worker.join();
        std::_Exit(on_ui && answer == 42 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// A transfer of the updater's on a worker ends soon after the queue closes: the pool it runs on is
// joined at exit, and a server that keeps it waiting must not hold up the end of the process.
TEST_F(UiThreadCheck, TransferStopsOnceTheQueueIsClosed) {
  EXPECT_EXIT(
      {
        // A server that takes the connection and never answers.
        int server = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(server, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(server, 4) != 0 ||
            getsockname(server, reinterpret_cast<sockaddr*>(&address), &size) != 0)
          std::_Exit(2);
        std::string url = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
        mark_ui_thread();
        std::atomic<bool> returned = false;
        std::thread transfer([&] {
          (void)https_get({.url = url, .limit = 1024, .timeout = std::chrono::seconds(100)}, {});
          returned = true;
        });
        // Connected by then, and waiting for the server's first answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        bool was_waiting = !returned;
        auto closed_at = std::chrono::steady_clock::now();
        close_ui_queue();
        transfer.join();
        auto took = std::chrono::steady_clock::now() - closed_at;
        std::_Exit(was_waiting && took < std::chrono::seconds(10) ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace morvellan::platform
