#include "platform/shell/window.hpp"

#include <windows.h>

#include <algorithm>

#include "platform/core/fatal.hpp"
#include "platform/core/ui_thread.hpp"
#include "platform/web/assets.hpp"
#include "shell/new_window_record.hpp"
#include "shell/url_to_load.hpp"
#include "win32/core/wide.hpp"
#include "win32/core/win_error.hpp"
#include "win32/shell/app_impl.hpp"
#include "win32/shell/leave_check.hpp"
#include "win32/web/asset_host.hpp"
#include "win32/web/context_menu.hpp"
#include "win32/web/downloads.hpp"
#include "win32/web/navigation.hpp"

namespace morvellan::platform {
namespace {

constexpr wchar_t kPanelWindowClass[] = L"MorvellanPanelWindow";
constexpr DWORD kFramedStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kBareStyle = WS_POPUP | WS_CLIPCHILDREN | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_SYSMENU;
// A saved position is used only where a monitor shows this much of the window.
constexpr int kMinVisible = 50;

TaskbarOverlay& taskbar_overlay() {
  static TaskbarOverlay overlay;
  return overlay;
}

Error closed_error() { return Error{"pencere kapalı"}; }
Error not_ready_error() { return Error{"pencerenin web görünümü henüz hazır değil"}; }

int scaled(int logical, UINT dpi) { return MulDiv(logical, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI); }
int unscaled(int physical, UINT dpi) { return MulDiv(physical, USER_DEFAULT_SCREEN_DPI, static_cast<int>(dpi)); }

UINT dpi_of(HWND hwnd) {
  const UINT dpi = GetDpiForWindow(hwnd);
  return dpi ? dpi : USER_DEFAULT_SCREEN_DPI;
}

// The outer size of a window whose client area is `width` × `height` logical pixels at `dpi`.
SIZE frame_size_for(HWND hwnd, int width, int height, UINT dpi) {
  RECT rect{0, 0, scaled(width, dpi), scaled(height, dpi)};
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
  const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
  AdjustWindowRectExForDpi(&rect, style, GetMenu(hwnd) != nullptr, ex_style, dpi);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

WindowImpl* record_of(HWND hwnd) { return reinterpret_cast<WindowImpl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

void fit_web_view(WindowImpl& record) {
  if (!record.controller || !record.hwnd) return;
  RECT client{};
  GetClientRect(record.hwnd, &client);
  record.controller->put_Bounds(client);
}

bool on_screen(const RECT& rect) {
  HMONITOR monitor = MonitorFromRect(&rect, MONITOR_DEFAULTTONULL);
  if (!monitor) return false;
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(monitor, &info)) return false;
  RECT overlap{};
  return IntersectRect(&overlap, &rect, &info.rcWork) && overlap.right - overlap.left >= kMinVisible &&
         overlap.bottom - overlap.top >= kMinVisible;
}

void enter_fullscreen(WindowImpl& record) {
  if (record.fullscreen || !record.hwnd) return;
  HMONITOR monitor = MonitorFromWindow(record.hwnd, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(monitor, &info)) return;
  record.placement_before_fullscreen.length = sizeof(WINDOWPLACEMENT);
  GetWindowPlacement(record.hwnd, &record.placement_before_fullscreen);
  record.style_before_fullscreen = GetWindowLongPtrW(record.hwnd, GWL_STYLE);
  SetWindowLongPtrW(record.hwnd, GWL_STYLE, (record.style_before_fullscreen & ~WS_OVERLAPPEDWINDOW) | WS_POPUP);
  const RECT& area = info.rcMonitor;
  SetWindowPos(record.hwnd, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
               SWP_NOOWNERZORDER | SWP_FRAMECHANGED | SWP_NOACTIVATE);
  record.fullscreen = true;
}

// A saved state on a window that exists and isn't shown yet.
void apply_state(WindowImpl& record, const WindowState& state) {
  HWND hwnd = record.hwnd;
  if (!state.decorated) {
    SetWindowLongPtrW(hwnd, GWL_STYLE, kBareStyle);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOACTIVATE);
  }
  const UINT dpi = dpi_of(hwnd);
  const SIZE frame = frame_size_for(hwnd, std::max(state.width, record.min_width),
                                    std::max(state.height, record.min_height), dpi);
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE;
  POINT corner{};
  if (state.position) {
    // Skip a position that no monitor shows any more (a screen unplugged since).
    const RECT rect{state.position->first, state.position->second, state.position->first + frame.cx,
                    state.position->second + frame.cy};
    if (on_screen(rect)) {
      corner = {rect.left, rect.top};
      flags &= ~SWP_NOMOVE;
    }
  }
  SetWindowPos(hwnd, nullptr, corner.x, corner.y, frame.cx, frame.cy, flags);
  // A window placed on another monitor now has that monitor's DPI: the size follows it.
  if (const UINT placed_dpi = dpi_of(hwnd); placed_dpi != dpi) {
    const SIZE again = frame_size_for(hwnd, std::max(state.width, record.min_width),
                                      std::max(state.height, record.min_height), placed_dpi);
    SetWindowPos(hwnd, nullptr, 0, 0, again.cx, again.cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
  }
  if (state.fullscreen) enter_fullscreen(record);
}

// Destroyed window: out of the registry; the last one ends the loop.
void forget_window(WindowImpl& record) {
  if (record.controller) record.controller->Close();
  record.controller.Reset();
  record.view.Reset();
  record.hwnd = nullptr;
  if (auto app = record.app.lock()) {
    app->windows.remove(record);
    if (app->running && app->windows.empty()) PostQuitMessage(0);
  }
}

LRESULT CALLBACK panel_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    EnableNonClientDpiScaling(hwnd);
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  WindowImpl* record = record_of(hwnd);
  if (!record) return DefWindowProcW(hwnd, message, wparam, lparam);
  if (handle_leave_message(*record, message, wparam)) return 0;
  switch (message) {
    case WM_GETMINMAXINFO: {
      // The minimum is of the client area, in logical pixels: the frame and the menu bar come on
      // top, at the window's own DPI.
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      if (record->min_width > 0 && record->min_height > 0) {
        const SIZE frame = frame_size_for(hwnd, record->min_width, record->min_height, dpi_of(hwnd));
        info->ptMinTrackSize = POINT{frame.cx, frame.cy};
      }
      return 0;
    }
    case WM_DPICHANGED: {
      // Moved to a monitor of another scale: Windows suggests the rectangle that keeps the
      // window's logical size.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    // Moves and sizes of a shown window are recorded as they happen; a hidden one is being made
    // or destroyed (DestroyWindow hides it first), and its state is recorded where that ends.
    case WM_SIZE:
      fit_web_view(*record);
      if (auto app = record->app.lock(); app && IsWindowVisible(hwnd)) record_window_state(*app, *record);
      return 0;
    case WM_MOVE:
      if (record->controller) record->controller->NotifyParentWindowPositionChanged();
      if (auto app = record->app.lock(); app && IsWindowVisible(hwnd)) record_window_state(*app, *record);
      return 0;
    case WM_SETFOCUS:
      if (record->controller) record->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
      return 0;
    case WM_CLOSE:
      // The title bar's close button, Ctrl+W and the menu's close item: the window goes once its
      // page agrees (the page may ask the user first).
      ask_to_leave(record->shared_from_this(), [weak = record->weak_from_this()](bool left) {
        if (auto window = weak.lock(); window && left) close_agreed_window(*window);
      });
      return 0;
    case WM_NCDESTROY: {
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      // Out of the registry here: the record is kept until its ask is settled.
      auto keep = record->shared_from_this();
      forget_window(*record);
      settle_leave_on_destroy(*record);
      return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    default:
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

void apply_web_view_settings(ICoreWebView2* view) {
  ComPtr<ICoreWebView2Settings> settings;
  if (FAILED(view->get_Settings(&settings)) || !settings) return;
  // No inspector and no status bubble in a panel window; zoom belongs to the window's zoom state,
  // so the web view's own Ctrl+wheel zoom is off.
  settings->put_AreDevToolsEnabled(FALSE);
  settings->put_IsStatusBarEnabled(FALSE);
  settings->put_IsZoomControlEnabled(FALSE);
  settings->put_IsWebMessageEnabled(TRUE);
}

// The controller is ready: the web view fills the client area, gets the window's handlers and
// the rooms' hooks, then loads the window's address. (Not reached under Wine: no runtime.)
void on_controller_ready(const std::shared_ptr<AppImpl>& app, const std::shared_ptr<WindowImpl>& record,
                         ComPtr<ICoreWebView2Controller> controller) {
  record->controller = std::move(controller);
  record->controller->get_CoreWebView2(&record->view);
  if (!record->view) return;
  fit_web_view(*record);
  record->controller->put_IsVisible(TRUE);
  apply_web_view_settings(record->view.Get());
  const std::shared_ptr<const WindowHandlers> handlers(record, &record->handlers);
  auto navigations = attach_navigation(record->view.Get(), handlers);
  // No WindowCloseRequested handler: the web view closes nothing by itself, so a script's
  // window.close() leaves a panel window open.
  attach_downloads(record->view.Get(), handlers, navigations);
  if (!app->assets.empty())
    attach_asset_host(record->view.Get(), app->settings.local_asset_host, app->assets);
  if (app->context_menu) attach_context_menu(record->view.Get(), app->environment.Get(), app->context_menu);
  const App handle(app);
  const Window window(record);
  for (std::size_t i = 0; i < app->hooks.web_view.size(); ++i)
    if (app->hooks.web_view[i]) app->hooks.web_view[i](handle, window, record->view.Get());
  if (record->pending_zoom) record->controller->put_ZoomFactor(*record->pending_zoom);
  record->view->Navigate(widen(record->pending_url).c_str());
  if (GetForegroundWindow() == record->hwnd)
    record->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

}  // namespace

Result<> register_window_class() {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = panel_window_proc;
  window_class.hInstance = app_instance();
  // The product icon from the executable's icon group (resource 32512).
  window_class.hIcon = LoadIconW(app_instance(), MAKEINTRESOURCEW(32512));
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // The start page's own background, so the window shows no white before the page paints.
  window_class.hbrBackground = CreateSolidBrush(RGB(0x0b, 0x2e, 0x30));
  window_class.lpszClassName = kPanelWindowClass;
  if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return std::unexpected(from_last_error("pencere sınıfı kaydedilemedi"));
  return {};
}

void start_web_view(const std::shared_ptr<AppImpl>& app, const std::shared_ptr<WindowImpl>& record) {
  if (!app->environment) {
    if (app->runtime) app->waiting_for_environment.push_back(record);
    return;
  }
  auto handler = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
      [weak_app = std::weak_ptr<AppImpl>(app), weak = std::weak_ptr<WindowImpl>(record)](
          HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
        auto live_app = weak_app.lock();
        auto live_record = weak.lock();
        if (!live_app || !live_app->running || !live_record) {
          if (controller) controller->Close();
          return S_OK;
        }
        if (!live_record->hwnd) {
          if (controller) controller->Close();
          return S_OK;
        }
        if (FAILED(result) || !controller) {
          // The main window without its web view is the start failing; a later window that
          // can't show a page goes.
          if (live_record->label == "main")
            fatal_exit("Morvellan başlatılamadı: " +
                       from_hresult(FAILED(result) ? result : E_FAIL, "web görünümü oluşturulamadı").message);
          DestroyWindow(live_record->hwnd);
          return S_OK;
        }
        on_controller_ready(live_app, live_record, ComPtr<ICoreWebView2Controller>(controller));
        return S_OK;
      });
  const HRESULT started = app->environment->CreateCoreWebView2Controller(record->hwnd, handler.Get());
  if (FAILED(started) && record->label == "main")
    fatal_exit("Morvellan başlatılamadı: " + from_hresult(started, "web görünümü oluşturulamadı").message);
}

void close_agreed_window(WindowImpl& record) {
  if (!record.hwnd) return;
  if (auto app = record.app.lock()) record_window_state(*app, record);
  record.closing = true;
  DestroyWindow(record.hwnd);
}

void record_window_state(AppImpl& app, WindowImpl& record) {
  assert_ui_thread();
  if (!record.hwnd || record.closing || !app.placement) return;
  HWND hwnd = record.hwnd;
  WindowState state = app.placement->find(record.label).value_or(WindowState{});
  state.maximized = IsZoomed(hwnd) != FALSE;
  state.fullscreen = record.fullscreen;
  state.visible = IsWindowVisible(hwnd) != FALSE;
  const LONG_PTR style = record.fullscreen ? record.style_before_fullscreen : GetWindowLongPtrW(hwnd, GWL_STYLE);
  state.decorated = (style & WS_CAPTION) == WS_CAPTION;
  // Size and position are the normal ones: a maximised or minimised window keeps what it returns
  // to. The position is the frame's corner on the virtual screen, the size the client area's in
  // logical pixels.
  if (!state.maximized && !state.fullscreen && !IsIconic(hwnd) && state.visible) {
    RECT frame{}, client{};
    GetWindowRect(hwnd, &frame);
    GetClientRect(hwnd, &client);
    const UINT dpi = dpi_of(hwnd);
    state.width = unscaled(client.right - client.left, dpi);
    state.height = unscaled(client.bottom - client.top, dpi);
    state.position = std::pair{static_cast<int>(frame.left), static_cast<int>(frame.top)};
  }
  if (state.width <= 0 || state.height <= 0) return;
  app.placement->update(record.label, state);
}

Result<Window> build_window(const std::shared_ptr<AppImpl>& app, WindowSettings settings) {
  assert_ui_thread();
  auto made = new_window_record<WindowImpl>(app, app->running, settings);
  if (!made) return std::unexpected(made.error());
  auto record = std::move(*made);
  record->min_width = settings.min_width;
  record->min_height = settings.min_height;
  record->pending_url = url_to_load(app->settings.local_asset_host, settings.url);

  // Made hidden where the system places new windows; sized once its DPI and menu are known.
  HWND hwnd = CreateWindowExW(0, kPanelWindowClass, widen(settings.title).c_str(), kFramedStyle, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, app_instance(),
                              record.get());
  if (!hwnd) return std::unexpected(from_last_error("pencere oluşturulamadı"));
  record->hwnd = hwnd;
  app->windows.add(record);

  const App handle(app);
  const Window window(record);
  for (std::size_t i = 0; i < app->hooks.window.size(); ++i)
    if (app->hooks.window[i]) app->hooks.window[i](handle, window, hwnd);

  const UINT dpi = dpi_of(hwnd);
  const SIZE frame = frame_size_for(hwnd, std::max(settings.width, settings.min_width),
                                    std::max(settings.height, settings.min_height), dpi);
  SetWindowPos(hwnd, nullptr, 0, 0, frame.cx, frame.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  auto saved = app->placement ? app->placement->find(record->label) : std::nullopt;
  if (saved) apply_state(*record, *saved);

  start_web_view(app, record);
  if (!saved || saved->visible) {
    ShowWindow(hwnd, saved && saved->maximized && !saved->fullscreen ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    UpdateWindow(hwnd);
  }
  return window;
}

// ---- Window: the handle --------------------------------------------------------------------

const std::string& Window::label() const { return impl_->label; }

bool Window::is_open() const {
  assert_ui_thread();
  return impl_->hwnd != nullptr;
}

const WindowHandlers& Window::handlers() const { return impl_->handlers; }

Result<> Window::show() {
  if (!is_open()) return std::unexpected(closed_error());
  if (!IsWindowVisible(impl_->hwnd)) ShowWindow(impl_->hwnd, SW_SHOW);
  return {};
}

Result<> Window::deiconify() {
  if (!is_open()) return std::unexpected(closed_error());
  if (IsIconic(impl_->hwnd)) ShowWindow(impl_->hwnd, SW_RESTORE);
  return {};
}

Result<> Window::present_and_focus() {
  if (!is_open()) return std::unexpected(closed_error());
  HWND hwnd = impl_->hwnd;
  if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
  else if (!IsWindowVisible(hwnd)) ShowWindow(hwnd, SW_SHOW);
  BringWindowToTop(hwnd);
  // Windows lets a process take the foreground only in some cases (a hand-over from a second
  // launch allowed it with AllowSetForegroundWindow); refused, the taskbar button flashes.
  if (!SetForegroundWindow(hwnd)) {
    FLASHWINFO flash{sizeof flash, hwnd, FLASHW_TRAY | FLASHW_TIMERNOFG, 0, 0};
    FlashWindowEx(&flash);
    return error("pencere öne getirilemedi");
  }
  return {};
}

Result<> Window::focus() {
  if (!is_open()) return std::unexpected(closed_error());
  auto result = present_and_focus();
  if (impl_->controller)
    impl_->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  else
    SetFocus(impl_->hwnd);
  return result;
}

Result<bool> Window::is_focused() const {
  if (!is_open()) return std::unexpected(closed_error());
  return GetForegroundWindow() == impl_->hwnd;
}

Result<> Window::run_script(const std::string& script) {
  if (!is_open()) return std::unexpected(closed_error());
  if (!impl_->view) return std::unexpected(not_ready_error());
  const HRESULT result = impl_->view->ExecuteScript(widen(script).c_str(), nullptr);
  if (FAILED(result)) return std::unexpected(from_hresult(result, "betik çalıştırılamadı"));
  return {};
}

Result<std::string> Window::url() const {
  if (!is_open()) return std::unexpected(closed_error());
  // Until its web view is ready the window is on its way to the address it was given.
  if (!impl_->view) return impl_->pending_url;
  LPWSTR source = nullptr;
  const HRESULT result = impl_->view->get_Source(&source);
  std::string url = take_co_string(source);
  if (FAILED(result) || url.empty()) return error("sayfanın adresi yok");
  return url;
}

Result<> Window::navigate(const std::string& url) {
  if (!is_open()) return std::unexpected(closed_error());
  if (!impl_->view) {
    impl_->pending_url = url;
    return {};
  }
  const HRESULT result = impl_->view->Navigate(widen(url).c_str());
  if (FAILED(result)) return std::unexpected(from_hresult(result, "adres açılamadı"));
  return {};
}

Result<> Window::set_zoom(double level) {
  if (!is_open()) return std::unexpected(closed_error());
  if (!impl_->controller) {
    impl_->pending_zoom = level;
    return {};
  }
  const HRESULT result = impl_->controller->put_ZoomFactor(level);
  if (FAILED(result)) return std::unexpected(from_hresult(result, "yakınlık ayarlanamadı"));
  return {};
}

void set_taskbar_overlay(TaskbarOverlay overlay) {
  assert_ui_thread();
  taskbar_overlay() = std::move(overlay);
}

Result<> Window::set_badge(const Image* badge) {
  if (!is_open()) return std::unexpected(closed_error());
  if (!taskbar_overlay()) return error("görev çubuğu hazır değil");
  return taskbar_overlay()(impl_->hwnd, badge);
}

}  // namespace morvellan::platform
