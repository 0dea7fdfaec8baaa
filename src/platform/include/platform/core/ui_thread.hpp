// The one way onto the UI thread: post a callable to the GTK main loop, or run it there and
// wait for its result from a worker. GTK and WebKit are only ever touched on the UI thread.
#pragma once

#include <functional>
#include <future>
#include <type_traits>
#include <utility>

namespace morvellan::platform {

// Marks the calling thread as the UI thread; called once at start, before the loop runs.
void mark_ui_thread();
bool is_ui_thread();

// Queues `is` to run on the UI thread. Never runs it inline. If the loop ends before it runs,
// the callable is destroyed unrun.
void post_to_ui(std::function<void()> work);

// Runs `is` on the UI thread and waits for its result. On the UI thread itself it runs inline.
// Must never be called while the UI thread waits on the caller.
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
