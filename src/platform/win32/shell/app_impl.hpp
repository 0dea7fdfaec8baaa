// The window shell's record of the application on Windows: its parts, one job each, owned here
// and taken down in order at the end of the run. Private to the Win32 backend.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "WebView2.h"
#include "platform/shell/app.hpp"
#include "platform/shell/window_placement.hpp"
#include "win32/core/com.hpp"
#include "win32/shell/instance_guard.hpp"
#include "win32/shell/shell_win32.hpp"
#include "shell/shell_inputs.hpp"
#include "shell/window_registry.hpp"
#include "win32/web/web_view_runtime.hpp"

namespace morvellan::platform {

struct AppImpl;

// A window as the shell keeps it: the top-level window and, once the runtime has made it, its
// web view's controller. The registry holds the record until the window is destroyed.
struct WindowImpl : std::enable_shared_from_this<WindowImpl> {
  std::string label;
  HWND hwnd = nullptr;  // null once the window is destroyed
  ComPtr<ICoreWebView2Controller> controller;
  ComPtr<ICoreWebView2> view;
  WindowHandlers handlers;
  std::weak_ptr<AppImpl> app;
  // Logical pixels; scaled by the window's DPI wherever they are used.
  int min_width = 0, min_height = 0;
  // What the window was asked before its web view was ready, applied when it is.
  std::string pending_url;
  std::optional<double> pending_zoom;
  // Closed by the user: its state was recorded as it was before the frame went.
  bool closing = false;
  // Full screen: the frame's style and place before it, given back when it ends.
  bool fullscreen = false;
  LONG_PTR style_before_fullscreen = 0;
  WINDOWPLACEMENT placement_before_fullscreen{};
  // The page's leave check (leave_check.hpp): who waits for its answer, whether its question is
  // on screen, and which ask a script's answer belongs to.
  std::vector<std::function<void(bool)>> leave_waiters;
  bool leave_box_open = false;
  unsigned leave_ask = 0;
};

struct ShellHooks {
  std::vector<WindowHook> window;
  std::vector<WebViewHook> web_view;
  std::vector<MessageFilter> messages;
};

// The inputs are a base after enable_shared_from_this: made before every member and taken down
// after them, as when they were the first members.
struct AppImpl : std::enable_shared_from_this<AppImpl>, ShellInputs<ShellHooks> {
  std::span<const Asset> assets;
  std::shared_ptr<const ContextMenuSettings> context_menu;
  bool windows_without_web_view = false;

  InstanceGuard guard;
  std::optional<WebViewRuntime> runtime;
  ComPtr<ICoreWebView2Environment> environment;
  // Windows made before the environment was ready: their web views are made when it is.
  std::vector<std::weak_ptr<WindowImpl>> waiting_for_environment;
  bool running = false;
  WindowRegistry<WindowImpl> windows;
  std::unique_ptr<WindowPlacement> placement;
};

// Builds a window on the UI thread (window.cpp).
Result<Window> build_window(const std::shared_ptr<AppImpl>& app, WindowSettings settings);
// Makes the web view of a window whose frame exists, once the environment is there (window.cpp).
void start_web_view(const std::shared_ptr<AppImpl>& app, const std::shared_ptr<WindowImpl>& window);
// Closes a window whose page agreed to go (or that goes without asking): its state is recorded,
// then its frame destroyed (window.cpp).
void close_agreed_window(WindowImpl& window);
// Records the current state of a window in the placement store (window.cpp).
void record_window_state(AppImpl& app, WindowImpl& window);
// Registers the panel windows' class once (window.cpp).
Result<> register_window_class();

}  // namespace morvellan::platform
