// Inner state of the window shell, shared by app.cpp and window.cpp only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/gobject.hpp"
#include "platform/shell/app.hpp"
#include "platform/shell/instance_lock.hpp"
#include "platform/shell/window_placement.hpp"
#include "platform/web/web_sandbox.hpp"

namespace morvellan::platform {

struct WindowImpl {
  std::string label;
  GtkWindow* window = nullptr;  // borrowed; null once the window is destroyed
  WebKitWebView* view = nullptr;
  WindowHandlers handlers;
  std::weak_ptr<AppImpl> app;
  bool badged = false;  // its icon carries the badge
};

struct AppImpl : std::enable_shared_from_this<AppImpl> {
  ShellSettings settings;
  GRef<GtkApplication> gtk;
  SignalConnection command_line;  // data is this AppImpl, which the application doesn't own
  GRef<WebKitWebContext> context;
  // Started as the program starts, asked when the web context is made.
  std::optional<WebSandboxProbe> sandbox_probe;
  // The test build's certificate, trusted for settings.trusted_hosts; null in release builds.
  GRef<GTlsCertificate> test_certificate;
  gint64 test_trust_renewed_at = 0;  // monotonic µs; 0 before the first renewal
  // The spare web view (spare_view.hpp): its process is up once spare_ready.
  GRef<WebKitWebView> spare;
  bool spare_ready = false;
  guint spare_timer = 0;
  std::map<std::string, std::shared_ptr<WindowImpl>, std::less<>> windows;
  std::unordered_map<std::type_index, std::any> states;
  std::vector<ContextHook> context_hooks;
  std::vector<ViewHook> view_hooks;
  std::vector<ViewHook> page_hooks;
  std::function<Result<>(App)> setup;
  std::function<void(App, std::vector<std::string>, std::string)> second_launch;
  bool setup_done = false;
  unsigned launcher_count = 0;  // what the launcher entry shows: the windows that carry a badge
  std::unique_ptr<WindowPlacement> placement;
  InstanceLock lock;
};

// Whether a load refused for `certificate` is the test certificate on a host it is trusted for,
// which the engine has forgotten (a new network process): if so, the trust is told again and the
// caller loads the page again. At most once in a few seconds, so a real refusal still shows.
bool renew_test_trust(AppImpl& app, GTlsCertificate* certificate, const char* uri);

// Builds a window on the UI thread (window.cpp).
Result<Window> build_window(const std::shared_ptr<AppImpl>& app, WindowSettings settings);
// Records the current state of a window in the placement store (window.cpp).
void record_window_state(AppImpl& app, WindowImpl& window);

}  // namespace morvellan::platform
