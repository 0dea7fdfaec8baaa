// The shell's Win32 side as the backend's other rooms reach it (menus, accelerators, the badge,
// notifications, the bridge's transport, downloads, the restart): the native objects behind an
// App and a Window, and the hooks that run for every window and every message of the loop.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>

#include "platform/shell/app.hpp"

struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;

namespace morvellan::platform {

// The module the executable was loaded from (window classes, resources).
HINSTANCE app_instance();

// The open window whose top-level window is `hwnd`; UI thread.
std::optional<Window> find_window(const App& app, HWND hwnd);
// Null once the window is closed; UI thread.
HWND window_hwnd(const Window& window);
// The window's web view, null until its controller is ready (creation is asynchronous) and once
// the window is closed; UI thread. Borrowed: AddRef to keep it.
ICoreWebView2* web_view(const Window& window);
ICoreWebView2Controller* web_view_controller(const Window& window);
// The shared web view environment, null until the first one is made; UI thread.
ICoreWebView2Environment* web_view_environment(const App& app);

// Window hook: for every top-level panel window, once its HWND exists and before it is shown
// (menu bar, taskbar set-up…).
using WindowHook = std::function<void(const App&, const Window&, HWND)>;
// Web view hook: for every web view, once its controller is ready and before its first
// navigation (scripts added on document creation, event handlers…).
using WebViewHook = std::function<void(const App&, const Window&, ICoreWebView2*)>;
// Message filter: sees every message the UI loop takes, before TranslateMessage; returns true
// when it handled it (an accelerator), and the loop then neither translates nor dispatches it.
using MessageFilter = std::function<bool(MSG&)>;
void add_window_hook(Shell& shell, WindowHook hook);
void add_web_view_hook(Shell& shell, WebViewHook hook);
void add_message_filter(Shell& shell, MessageFilter filter);
// The same, once the shell runs (set_app_menu is called from the set-up step).
void add_window_hook(const App& app, WindowHook hook);
void add_message_filter(const App& app, MessageFilter filter);

// The open window whose web view is `view`; UI thread.
std::optional<Window> find_window(const App& app, ICoreWebView2* view);
// The same as add_web_view_hook(Shell&…), once the shell runs.
void add_web_view_hook(const App& app, WebViewHook hook);

// Quitting: every page is asked as App::ask_pages_to_leave does; when all agreed every window
// asked closes without being asked again (the program ends with the last), else all stay. UI
// thread.
void close_all_windows(const App& app);

// For the backend's own tests under Wine, which has no WebView2 runtime: the shell runs without
// one, and windows are made without their web view (frame, title, sizes, placement, menus and the
// instance guard all work). The client itself never calls it: a missing runtime is a start
// failure there.
void allow_windows_without_web_view(Shell& shell);

// The taskbar overlay: the desktop room (which ranks above the shell and owns ITaskbarList3 and
// the badge icon) installs how a window's overlay is set; Window::set_badge calls it with the
// window's top-level window (null clears the overlay). UI thread; replaces any earlier one.
using TaskbarOverlay = std::function<Result<>(HWND, const Image*)>;
void set_taskbar_overlay(TaskbarOverlay overlay);

// Window messages of the backend's own, above WM_APP; each room takes one and handles it in the
// window procedure hooks it registers with add_window_hook (through SetWindowSubclass).
inline constexpr UINT message_notification_click = WM_APP + 1;
inline constexpr UINT message_taskbar_button_created_fallback = WM_APP + 2;
inline constexpr UINT message_leave_question = WM_APP + 3;  // the shell's: a page's leave question

}  // namespace morvellan::platform
