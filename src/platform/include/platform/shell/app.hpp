// The window shell: one GtkApplication, its single web context, the open panel windows, the
// services and the managed state. `Uygulama` is the application handle: cheap to copy, and every
// handler and task holds its own copy.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/shell/window.hpp"

typedef struct _GtkApplication GtkApplication;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace morvellan::platform {

struct AppImpl;

// What the shell is built from (the embedded configuration's part that the shell needs).
struct ShellSettings {
  std::string id;  // application identifier: keys the instance guard
  std::string product_name;
  std::string local_asset_host;
  std::string test_certificate;            // PEM, may be empty
  std::vector<std::string> trusted_hosts;  // hosts the test certificate is trusted for
};

class App {
 public:
  explicit App(std::shared_ptr<AppImpl> impl) : impl_(std::move(impl)) {}

  // Builds a window on the UI thread. From a worker it posts there and waits for the outcome.
  Result<Window> create_window(WindowSettings settings) const;
  std::optional<Window> find_window(std::string_view label) const;
  std::optional<Window> find_window(WebKitWebView* view) const;
  std::vector<Window> windows() const;

  // Managed state: one instance per type for the whole run.
  template <class T>
  T& state() const {
    return *std::any_cast<std::shared_ptr<T>&>(state_slot(typeid(T)));
  }

  // Records every open window's state and writes the placement store now (before a restart,
  // which doesn't come back to the end of the loop).
  void save_placement() const;

  GtkApplication* gtk() const;
  WebKitWebContext* web_context() const;
  const ShellSettings& settings() const;

 private:
  std::any& state_slot(std::type_index type) const;
  std::shared_ptr<AppImpl> impl_;
  friend class Shell;
};

// Hooks that other platform parts register before the shell runs.
// Context hook: once, when the web context exists (register URI schemes, download signals…).
using ContextHook = std::function<void(App, WebKitWebContext*)>;
// View hook: for every web view the shell makes, before its first load (settings, signals…).
// A view may be made ahead of the window that will show it (see spare_view.cpp).
using ViewHook = std::function<void(App, WebKitWebView*)>;
// Page hooks take the same form: they run for every web view before the first page it shows for a
// window (user scripts, the handlers they post to). A view made ahead runs them when a window
// takes it: its empty page needs none of that, and each script world set up in it costs its web
// process memory for as long as it waits.

// Builder and runner of the shell (start-up side). Order of calls follows start-up.
class Shell {
 public:
  explicit Shell(ShellSettings settings);

  // Second-launch hand-over: arguments and working directory of the new launch.
  void on_second_launch(std::function<void(App, std::vector<std::string>, std::string)> f);
  template <class T>
  void manage_state(std::shared_ptr<T> state) {
    add_state(typeid(T), std::any(std::move(state)));
  }
  void add_context_hook(ContextHook f);
  void add_view_hook(ViewHook f);
  void add_page_hook(ViewHook f);
  void setup(std::function<Result<>(App)> f);

  // Builds the shell and runs the event loop until the last window has closed (or SIGTERM/
  // SIGINT). Returns an error when the shell cannot be built; otherwise the exit code.
  Result<int> run();

 private:
  void add_state(std::type_index type, std::any state);
  std::shared_ptr<AppImpl> impl_;
};

}  // namespace morvellan::platform
