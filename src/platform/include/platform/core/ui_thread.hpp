// The one way onto the UI thread: post a callable to the GTK main loop, or run it there and
// wait for its result from a worker. GTK and WebKit are only ever touched on the UI thread.
#pragma once

#include <functional>
#include <future>
#include <source_location>
#include <type_traits>
#include <utility>

namespace morvellan::platform {

// Marks the calling thread as the UI thread; called once at start, before the loop runs.
void mark_ui_thread();
bool is_ui_thread();

namespace detail {
[[noreturn]] void report_off_ui_thread(std::source_location where);
}

// Ends the process at once with a short report when a UI-thread entry point is called from
// another thread. Checked in every build: one thread-id compare.
inline void assert_ui_thread(std::source_location where = std::source_location::current()) {
  if (!is_ui_thread()) [[unlikely]]
    detail::report_off_ui_thread(where);
}

// Queues `work` to run on the UI thread. Never runs it inline. A callable still queued when the
// loop ends is neither run nor destroyed: GLib leaves its source on the default main context,
// which is never freed, so it would run only if that context were iterated again.
void post_to_ui(std::function<void()> work);

// Runs `work` on the UI thread and waits for its result. On the UI thread itself it runs inline.
// Must never be called while the UI thread waits on the caller. If the loop ends first, the
// caller waits until the process exits (see post_to_ui).
template <class F>
auto run_on_ui(F&& work) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  if (is_ui_thread()) return std::forward<F>(work)();
  auto promise = std::make_shared<std::promise<R>>();
  auto future = promise->get_future();
  post_to_ui([promise, work = std::forward<F>(work)]() mutable {
    if constexpr (std::is_void_v<R>) {
      work();
      promise->set_value();
    } else {
      promise->set_value(work());
    }
  });
  return future.get();
}

}  // namespace morvellan::platform
