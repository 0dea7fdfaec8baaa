/*
 * Implements the App and Window accessors over plain Win32 windows, so that desktop code can run
 * with no web view. make_app marks the UI thread and builds the shared state; add_window creates a
 * window, records it and runs the hooks registered by then, so hooks have to be added first.
 * run_loop offers each message to the filters before dispatching it. A closed window stays in the
 * list, and IsWindow is what tells it from an open one.
 */
#include "stand_in_shell.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/core/ui_thread.hpp"
#include "win32/shell/shell_win32.hpp"

namespace morvellan::platform {

struct WindowImpl {
  std::string label;
  HWND hwnd = nullptr;
};

struct AppImpl {
  ShellSettings settings;
  std::vector<std::shared_ptr<WindowImpl>> windows;
  std::vector<WindowHook> window_hooks;
  std::vector<MessageFilter> filters;
};

namespace {
std::thread::id ui_thread;
}

void mark_ui_thread() { ui_thread = std::this_thread::get_id(); }
bool is_ui_thread() { return std::this_thread::get_id() == ui_thread; }
namespace detail {
// Names the call site and aborts, so the test process ends at the first report.
void report_off_ui_thread(std::source_location where) {
  std::fprintf(stderr, "off the UI thread: %s:%u\n", where.file_name(), static_cast<unsigned>(where.line()));
  std::abort();
}
}  // namespace detail

HINSTANCE app_instance() { return GetModuleHandleW(nullptr); }

// The IsWindow test matters because entries outlive their windows: a destroyed window's old handle
// still matches its entry.
std::optional<Window> find_window(const App& app, HWND hwnd) {
  for (const auto& window : app.impl()->windows)
    if (window->hwnd == hwnd && IsWindow(hwnd)) return Window(window);
  return std::nullopt;
}

HWND window_hwnd(const Window& window) {
  return window.impl()->hwnd && IsWindow(window.impl()->hwnd) ? window.impl()->hwnd : nullptr;
}
ICoreWebView2* web_view(const Window&) { return nullptr; }
ICoreWebView2Controller* web_view_controller(const Window&) { return nullptr; }
ICoreWebView2Environment* web_view_environment(const App&) { return nullptr; }

void add_window_hook(const App& app, WindowHook hook) { app.impl()->window_hooks.push_back(std::move(hook)); }
void add_message_filter(const App& app, MessageFilter filter) { app.impl()->filters.push_back(std::move(filter)); }

std::vector<Window> App::windows() const {
  std::vector<Window> open;
  for (const auto& window : impl_->windows)
    if (window->hwnd && IsWindow(window->hwnd)) open.emplace_back(window);
  return open;
}
const ShellSettings& App::settings() const { return impl_->settings; }
const std::string& Window::label() const { return impl_->label; }
bool Window::is_open() const { return impl_->hwnd && IsWindow(impl_->hwnd); }

}  // namespace morvellan::platform

namespace morvellan::test {
namespace {

// A window still passes IsWindow during WM_DESTROY. The message posted there goes to the thread,
// not the window, so it outlives the window and makes run_loop test its condition again instead of
// blocking in GetMessageW.
LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE) {
    DestroyWindow(hwnd);
    return 0;
  }
  // Wakes the loop, which ends once no window is left.
  if (message == WM_DESTROY) PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

platform::App make_app(platform::ShellSettings settings) {
  platform::mark_ui_thread();
  auto impl = std::make_shared<platform::AppImpl>();
  impl->settings = std::move(settings);
  return platform::App(impl);
}

HWND add_window(const platform::App& app, const std::string& label, const std::wstring& title) {
  // Registered once per process, as registering the same class name again would fail. The result
  // is kept, so after a failure later calls return null too.
  static const bool registered = [] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszClassName = L"MorvellanTestWindow";
    return RegisterClassExW(&window_class) != 0;
  }();
  if (!registered) return nullptr;
  HWND hwnd = CreateWindowExW(0, L"MorvellanTestWindow", title.c_str(), WS_OVERLAPPEDWINDOW, 40, 40, 640, 420,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) return nullptr;
  auto window = std::make_shared<platform::WindowImpl>(platform::WindowImpl{label, hwnd});
  // Recorded before the hooks run, so a hook can already look the window up by its handle.
  app.impl()->windows.push_back(window);
  // Iterates over a copy: a hook that adds another would otherwise invalidate the loop's
  // iterators. The added one runs from the next window on.
  auto hooks = app.impl()->window_hooks;
  for (const auto& hook : hooks) hook(app, platform::Window(window), hwnd);
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  return hwnd;
}

// Works on a copy, so a filter may register another while it runs. The first to take the message
// ends the search, and later filters don't see it.
bool run_filters(const platform::App& app, MSG& message) {
  auto filters = app.impl()->filters;
  for (const auto& filter : filters)
    if (filter(message)) return true;
  return false;
}

void run_loop(const platform::App& app) {
  MSG message;
  // Windows are counted before each wait, so the loop returns at once when none is open.
  // GetMessageW gives 0 for WM_QUIT and -1 on an error; both end the loop.
  while (!app.windows().empty() && GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (run_filters(app, message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace morvellan::test

namespace morvellan::platform {
// The Shell-side hooks: the stand-in has no Shell to run them on; linked only.
void add_window_hook(Shell&, WindowHook) {}
void add_web_view_hook(Shell&, WebViewHook) {}
void add_message_filter(Shell&, MessageFilter) {}
}  // namespace morvellan::platform
