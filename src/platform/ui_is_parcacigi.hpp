// The one way onto the UI thread: post a callable to the GTK main loop, or run it there and
// wait for its result from a worker. GTK and WebKit are only ever touched on the UI thread.
#pragma once

#include <functional>
#include <future>
#include <type_traits>
#include <utility>

namespace morvellan::platform {

// Marks the calling thread as the UI thread; called once at start, before the loop runs.
void ui_is_parcacigini_belirle();
bool ui_is_parcacigi_mi();

// Queues `is` to run on the UI thread. Never runs it inline. If the loop ends before it runs,
// the callable is destroyed unrun.
void ui_ya_gonder(std::function<void()> is);

// Runs `is` on the UI thread and waits for its result. On the UI thread itself it runs inline.
// Must never be called while the UI thread waits on the caller.
template <class F>
auto ui_da_calistir(F&& is) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  if (ui_is_parcacigi_mi()) return std::forward<F>(is)();
  auto vaat = std::make_shared<std::promise<R>>();
  auto gelecek = vaat->get_future();
  ui_ya_gonder([vaat, is = std::forward<F>(is)]() mutable {
    if constexpr (std::is_void_v<R>) {
      is();
      vaat->set_value();
    } else {
      vaat->set_value(is());
    }
  });
  return gelecek.get();
}

}  // namespace morvellan::platform
