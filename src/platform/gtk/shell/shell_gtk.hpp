// The shell's GTK side as the backend's other rooms reach it (menus, notifications, the bridge's
// transport, the restart): the toolkit objects behind an App, a Shell and a Window, and the hooks
// that run when the web context and each web view are made.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>

#include "platform/shell/app.hpp"

namespace morvellan::platform {

GtkApplication* gtk_application(const App& app);
WebKitWebContext* web_context(const App& app);
// The open window that shows `view` or is `window`; UI thread.
std::optional<Window> find_window(const App& app, WebKitWebView* view);
std::optional<Window> find_window(const App& app, GtkWindow* window);
// Null once the window is closed; UI thread.
GtkWindow* gtk_window(const Window& window);
WebKitWebView* web_view(const Window& window);
// Quitting: every page is asked as App::ask_pages_to_leave does; when all agreed every window
// closes (the program ends with the last), else all stay. UI thread.
void close_all_windows(const App& app);

// Context hook: once, when the web context exists (URI schemes, download signals…).
using ContextHook = std::function<void(const App&, WebKitWebContext*)>;
// View hook: for every web view the shell makes, before its first load (settings, signals…). A
// view may be made ahead of the window that will show it (spare_view.hpp).
using ViewHook = std::function<void(const App&, WebKitWebView*)>;
void add_context_hook(Shell& shell, ContextHook hook);
void add_view_hook(Shell& shell, ViewHook hook);
// Page hooks take the same form: they run for every web view before the first page it shows for
// a window (user scripts, the handlers they post to). A view made ahead runs them when a window
// takes it: its empty page needs none of that, and each script world set up in it costs its web
// process memory for as long as it waits.
void add_page_hook(Shell& shell, ViewHook hook);

}  // namespace morvellan::platform
