#include "platform/shell/app.hpp"

#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <mutex>

#include "platform/core/fatal.hpp"
#include "platform/core/ui_thread.hpp"
#include "platform/web/assets.hpp"
#include "win32/core/known_folder.hpp"
#include "win32/core/wide.hpp"
#include "win32/shell/app_impl.hpp"
#include "win32/shell/leave_check.hpp"

// The handle's calls both backends answer alike, over the records included above.
#include "shell/app_handle.ipp"

namespace morvellan::platform {

// ---- The backend's access --------------------------------------------------------------------

HINSTANCE app_instance() { return GetModuleHandleW(nullptr); }

std::optional<Window> find_window(const App& app, HWND hwnd) {
  assert_ui_thread();
  if (auto window = app.impl()->windows.find_if([hwnd](const WindowImpl& record) { return record.hwnd == hwnd; }))
    return Window(window);
  return std::nullopt;
}

std::optional<Window> find_window(const App& app, ICoreWebView2* view) {
  assert_ui_thread();
  if (!view) return std::nullopt;
  if (auto window =
          app.impl()->windows.find_if([view](const WindowImpl& record) { return record.view.Get() == view; }))
    return Window(window);
  return std::nullopt;
}

HWND window_hwnd(const Window& window) {
  assert_ui_thread();
  return window.impl()->hwnd;
}

ICoreWebView2* web_view(const Window& window) {
  assert_ui_thread();
  return window.impl()->view.Get();
}

ICoreWebView2Controller* web_view_controller(const Window& window) {
  assert_ui_thread();
  return window.impl()->controller.Get();
}

ICoreWebView2Environment* web_view_environment(const App& app) {
  assert_ui_thread();
  return app.impl()->environment.Get();
}

void add_window_hook(Shell& shell, WindowHook hook) { shell.impl()->hooks.window.push_back(std::move(hook)); }
void add_web_view_hook(Shell& shell, WebViewHook hook) {
  shell.impl()->hooks.web_view.push_back(std::move(hook));
}
void add_message_filter(Shell& shell, MessageFilter filter) {
  shell.impl()->hooks.messages.push_back(std::move(filter));
}
void add_window_hook(const App& app, WindowHook hook) {
  assert_ui_thread();
  app.impl()->hooks.window.push_back(std::move(hook));
}
void add_web_view_hook(const App& app, WebViewHook hook) {
  assert_ui_thread();
  app.impl()->hooks.web_view.push_back(std::move(hook));
}
void add_message_filter(const App& app, MessageFilter filter) {
  assert_ui_thread();
  app.impl()->hooks.messages.push_back(std::move(filter));
}

void allow_windows_without_web_view(Shell& shell) { shell.impl()->windows_without_web_view = true; }

// ---- Shell: building and running -----------------------------------------------------------

namespace {

// The running shell, for the console's control handler, which Windows calls on a thread of its
// own.
std::mutex running_mutex;
std::weak_ptr<AppImpl> running_app;
HANDLE loop_ended = nullptr;  // set once the loop has ended and the placement is written

// Closing the console window, Ctrl+C, log-off or shut-down end the program like closing the last
// window: each window is closed (its state recorded), then the loop ends and the store is written.
// Pages are not asked: Windows ends the process a few seconds after this handler returns.
BOOL WINAPI on_console_control(DWORD) {
  {
    std::lock_guard lock(running_mutex);
    if (running_app.expired()) return FALSE;
  }
  post_to_ui([] {
    std::shared_ptr<AppImpl> app;
    {
      std::lock_guard lock(running_mutex);
      app = running_app.lock();
    }
    if (!app) return;
    for (auto& window : app->windows.all()) close_agreed_window(*window);
    if (app->windows.empty()) PostQuitMessage(0);
  });
  // Windows ends the process when this returns (after at most 5 s for a closed console).
  if (loop_ended) WaitForSingleObject(loop_ended, 4000);
  return TRUE;
}

// Text must stay sharp on every monitor: per-monitor awareness (version 2 scales the menu bar and
// the frame too), through the API, before the first window; the manifest carries only the
// common controls.
void declare_dpi_awareness() {
  if (!SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2))
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
}

std::wstring app_data_folder(const ShellSettings& settings) {
  auto local = known_folder(FOLDERID_LocalAppData);
  if (!local) return {};
  return *local + L"\\" + widen(settings.id);
}

// Made once for the process; windows made meanwhile get their web views when it is ready.
void start_environment(const std::shared_ptr<AppImpl>& app) {
  const std::wstring folder = app_data_folder(app->settings);
  auto started = create_web_view_environment(
      *app->runtime, folder.empty() ? std::wstring() : folder + L"\\WebView2", std::string(asset_scheme),
      [weak = std::weak_ptr<AppImpl>(app)](Result<ComPtr<ICoreWebView2Environment>> environment) {
        auto live_app = weak.lock();
        if (!live_app || !live_app->running) return;
        // The runtime was there a moment ago: one that can't make its environment is broken.
        if (!environment) fatal_exit("Morvellan başlatılamadı: " + environment.error().message);
        live_app->environment = std::move(*environment);
        auto waiting = std::move(live_app->waiting_for_environment);
        for (auto& weak_window : waiting)
          if (auto window = weak_window.lock(); window && window->hwnd) start_web_view(live_app, window);
      });
  if (!started) fatal_exit("Morvellan başlatılamadı: " + started.error().message);
}

int run_loop(AppImpl& app) {
  MSG message;
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(message.wParam);
    if (got < 0) fatal_exit("Morvellan: ileti döngüsü bozuldu");
    bool handled = false;
    // Filters may add filters (a menu set from a hook): walk by index.
    for (std::size_t i = 0; !handled && i < app.hooks.messages.size(); ++i)
      handled = app.hooks.messages[i] && app.hooks.messages[i](message);
    if (handled) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Takes the shell down in order once the loop has ended: windows and their web views, the hooks
// that hold program closures, the environment.
void shut_down(AppImpl& app) {
  app.running = false;
  for (auto& window : app.windows.all())
    if (window->hwnd) DestroyWindow(window->hwnd);
  app.guard.stop_listening();
  app.hooks = {};
  app.setup = nullptr;
  app.second_launch = nullptr;
  app.waiting_for_environment.clear();
  app.environment.Reset();
}

}  // namespace

Shell::Shell(ShellSettings settings, std::shared_ptr<ProgramState> state) : impl_(std::make_shared<AppImpl>()) {
  impl_->settings = std::move(settings);
  impl_->state = std::move(state);
}

void Shell::on_second_launch(std::function<void(App, std::vector<std::string>, std::string)> f) {
  impl_->second_launch = std::move(f);
}

void Shell::serve_assets(std::span<const Asset> table) { impl_->assets = table; }

void Shell::set_context_menu(ContextMenuSettings settings) {
  impl_->context_menu = std::make_shared<const ContextMenuSettings>(std::move(settings));
}

// The web view checks spelling with the system's checker, in the languages Windows has for the
// user; there is nothing to choose here.
void Shell::check_spelling(std::vector<std::string>) {}

// The web processes take no module of the client's on Windows: NavigationStarting asks the
// window's navigation handler before any request of the page's own document leaves, redirects
// included, which is what the page guard does on Linux.
void Shell::set_page_guard_data(PageGuardData) {}

void Shell::setup(std::function<Result<>(App)> f) { impl_->setup = std::move(f); }

Result<int> Shell::run() {
  declare_dpi_awareness();
  mark_ui_thread();

  // Instance guard first: a later launch hands its command line over and ends before any other
  // part of the shell starts. A first instance that can't be reached is not handed anything.
  if (impl_->guard.acquire(impl_->settings.id) != InstanceGuard::Outcome::first) return 0;

  // Without the runtime no panel window can be made: that is the start failing, before any
  // window exists.
  if (auto runtime = load_web_view_runtime())
    impl_->runtime = std::move(*runtime);
  else if (!impl_->windows_without_web_view)
    return std::unexpected(runtime.error());

  // The web view and the shell's COM objects live in this thread's single-threaded apartment.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  if (FAILED(com)) return error("COM başlatılamadı");
  if (auto registered = register_window_class(); !registered) return std::unexpected(registered.error());

  const std::wstring data_folder = app_data_folder(impl_->settings);
  if (!data_folder.empty()) {
    impl_->placement = std::make_unique<WindowPlacement>(narrow(data_folder + L"\\pencere-durumu.json"));
    impl_->placement->load();
  }

  if (auto listening = impl_->guard.listen([weak = std::weak_ptr<AppImpl>(impl_)](std::vector<std::string> args,
                                                                                  std::string dir) {
        auto app = weak.lock();
        if (app && app->running && app->second_launch) app->second_launch(App(app), std::move(args), std::move(dir));
      });
      !listening)
    return std::unexpected(listening.error());

  impl_->running = true;
  if (impl_->runtime) start_environment(impl_);

  loop_ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  {
    std::lock_guard lock(running_mutex);
    running_app = impl_;
  }
  SetConsoleCtrlHandler(on_console_control, TRUE);

  // The set-up step runs once the loop runs, as its first piece of work.
  post_to_ui([weak = std::weak_ptr<AppImpl>(impl_)] {
    auto app = weak.lock();
    if (!app || !app->setup) return;
    auto setup = std::move(app->setup);
    if (auto result = setup(App(app)); !result) fatal_exit("Failed to setup app: " + result.error().message);
  });

  const int code = run_loop(*impl_);
  // Work posted from now on, or still queued, is destroyed unrun: a worker waiting on it stops
  // waiting, so the task pools can be joined at exit.
  close_ui_queue();
  // Windows still open (the loop was ended from the console) are recorded as they are now.
  App(impl_).save_placement();
  shut_down(*impl_);
  {
    std::lock_guard lock(running_mutex);
    running_app.reset();
  }
  SetEvent(loop_ended);
  CoUninitialize();
  return code;
}

}  // namespace morvellan::platform
