// The window shell's record of the application: its parts, one job each, owned here and taken
// down in order at the end of the run. Private to the GTK backend.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gtk/core/gobject.hpp"
#include "gtk/shell/instance_lock.hpp"
#include "gtk/shell/launcher_entry.hpp"
#include "gtk/shell/shell_gtk.hpp"
#include "gtk/shell/spare_view.hpp"
#include "gtk/shell/test_trust.hpp"
#include "shell/shell_inputs.hpp"
#include "shell/window_registry.hpp"
#include "gtk/web/web_sandbox.hpp"
#include "platform/shell/app.hpp"
#include "platform/shell/window_placement.hpp"

namespace morvellan::platform {

// A window as the shell keeps it: the top-level window, its content area (the web view and room
// for bars beside it) and the view.
struct WindowImpl : std::enable_shared_from_this<WindowImpl> {
  std::string label;
  GtkWindow* window = nullptr;  // borrowed; null once the window is destroyed
  GtkBox* content = nullptr;    // the window's only child: bars above, the view below
  WebKitWebView* view = nullptr;
  WindowHandlers handlers;
  std::weak_ptr<AppImpl> app;
  bool badged = false;  // its icon carries the badge
  // The page's leave check (leave_check.hpp): who waits for its answer, the time limit on a page
  // that gives none, whether its question is on screen, and whether the page has agreed to go.
  std::vector<std::function<void(bool)>> leave_waiters;
  unsigned leave_timer = 0;
  bool leave_box_open = false;
  bool leaving = false;
};

// Hooks the platform's other rooms register before the shell runs.
struct ShellHooks {
  std::vector<ContextHook> context;
  std::vector<ViewHook> view;
  std::vector<ViewHook> page;
};

// The inputs are a base after enable_shared_from_this: made before every member and taken down
// after them, as when they were the first members.
struct AppImpl : std::enable_shared_from_this<AppImpl>, ShellInputs<ShellHooks> {
  bool setup_done = false;

  InstanceLock lock;
  GRef<GtkApplication> gtk;
  SignalConnection command_line;
  // Started as the program starts, asked when the web context is made.
  std::optional<WebSandboxProbe> sandbox_probe;
  // Why no sandbox could start (every window says so); empty where web processes run in one.
  std::string sandbox_failure;
  GRef<WebKitWebContext> context;
  TestTrust test_trust;
  WindowRegistry<WindowImpl> windows;
  SpareView spare;
  LauncherCount launcher;
  std::unique_ptr<WindowPlacement> placement;
};

// Builds a window on the UI thread (window.cpp).
Result<Window> build_window(const std::shared_ptr<AppImpl>& app, WindowSettings settings);
// Records the current state of a window in the placement store (window.cpp).
void record_window_state(AppImpl& app, WindowImpl& window);
// Closes a window whose page has agreed to go, recording its state first (window.cpp).
void close_agreed_window(WindowImpl& window);

}  // namespace morvellan::platform
