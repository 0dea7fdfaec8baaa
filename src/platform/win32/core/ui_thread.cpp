// The UI thread on Windows: a message-only window of that thread takes one message whenever the
// queue of posted callables goes from empty to not empty, and runs them all from its window
// procedure, so they run inside any loop the thread pumps (the shell's, a modal dialog's, a
// menu's).
#include "platform/core/ui_thread.hpp"

#include <windows.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/core/fatal.hpp"

namespace morvellan::platform {
namespace {

constexpr wchar_t kQueueWindowClass[] = L"MorvellanUiQueue";
constexpr UINT kRunQueued = WM_APP + 0x40;

std::atomic<std::thread::id> ui_thread_id;

std::mutex queue_mutex;
std::deque<std::function<void()>> queued;
HWND queue_window = nullptr;    // under the mutex
bool wake_posted = false;       // under the mutex: a kRunQueued message is on its way
std::atomic<bool> queue_closed = false;  // set under the mutex

void run_queued() {
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(queue_mutex);
      if (queued.empty()) {
        wake_posted = false;
        return;
      }
      work = std::move(queued.front());
      queued.pop_front();
    }
    // Outside the lock: the work may post more, and a modal loop inside it takes those at once.
    work();
  }
}

LRESULT CALLBACK queue_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunQueued) {
    run_queued();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

HWND make_queue_window() {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = queue_window_proc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = kQueueWindowClass;
  RegisterClassExW(&window_class);  // fails harmlessly when already registered
  return CreateWindowExW(0, kQueueWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

// Under the mutex.
void wake_locked() {
  if (wake_posted || !queue_window || queued.empty()) return;
  wake_posted = PostMessageW(queue_window, kRunQueued, 0, 0) != FALSE;
}

}  // namespace

void mark_ui_thread() {
  ui_thread_id = std::this_thread::get_id();
  HWND window = make_queue_window();
  if (!window) fatal_exit("Morvellan: UI kuyruğunun penceresi oluşturulamadı");
  HWND previous = nullptr;
  {
    std::lock_guard lock(queue_mutex);
    previous = queue_window;
    queue_window = window;
    wake_posted = false;
    // Work posted before the UI thread was known runs once its loop does.
    wake_locked();
  }
  if (previous) DestroyWindow(previous);
}

bool is_ui_thread() { return std::this_thread::get_id() == ui_thread_id.load(); }

namespace detail {
void report_off_ui_thread(std::source_location where) {
  fatal_exit(std::string("UI-thread call off the UI thread: ") + where.function_name() + " (" +
             where.file_name() + ":" + std::to_string(where.line()) + ")");
}
}  // namespace detail

void post_to_ui(std::function<void()> work) {
  {
    std::lock_guard lock(queue_mutex);
    if (!queue_closed) {
      queued.push_back(std::move(work));
      wake_locked();
      return;
    }
  }
  // Closed: `work` is destroyed here, outside the lock (its captures may post in their
  // destructors).
}

void close_ui_queue() {
  assert_ui_thread();
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(queue_mutex);
    queue_closed = true;
    dropped.swap(queued);
  }
  // Destroyed unrun, outside the lock: a worker waiting on one of them is released.
  dropped.clear();
}

bool ui_queue_closed() { return queue_closed.load(); }

}  // namespace morvellan::platform
