// The one way onto the UI thread: post a callable to the GTK main loop, or run it there and
// wait for its result from a worker. GTK and WebKit are only ever touched on the UI thread.
#pragma once

#include <exception>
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

// Thrown by run_on_ui in a worker when the loop has ended before its work ran. The task pools
// end a task that throws it: what it waited for is gone.
class UiClosed : public std::exception {
 public:
  const char* what() const noexcept override { return "the UI loop has ended"; }
};

// Queues `work` to run on the UI thread. Never runs it inline. Once the UI queue is closed, work
// is destroyed unrun.
void post_to_ui(std::function<void()> work);

// Called on the UI thread once the loop has ended: destroys every callable still queued, unrun,
// and every later one as it comes. GLib would neither run nor free them: their sources stay on
// the default main context, and a worker waiting on one would wait for ever.
void close_ui_queue();
// True once the UI queue is closed: the program is ending, and long work on other threads (a
// transfer) should stop rather than hold up the joins at exit.
bool ui_queue_closed();

// Runs `work` on the UI thread and waits for its result. On the UI thread itself it runs inline.
// Must never be called while the UI thread waits on the caller. Throws UiClosed if the UI queue
// is closed before `work` ran.
template <class F>
auto run_on_ui(F&& work) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  if (is_ui_thread()) return std::forward<F>(work)();
  auto promise = std::make_shared<std::promise<R>>();
  auto future = promise->get_future();
  // The callable holds the only reference to the promise: destroyed unrun, it breaks it.
  post_to_ui([promise = std::move(promise), work = std::forward<F>(work)]() mutable {
    if constexpr (std::is_void_v<R>) {
      work();
      promise->set_value();
    } else {
      promise->set_value(work());
    }
  });
  try {
    return future.get();
  } catch (const std::future_error&) {
    // The callable was destroyed unrun (broken promise): the queue was closed.
    throw UiClosed();
  }
}

}  // namespace morvellan::platform
