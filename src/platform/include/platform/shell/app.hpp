// The window shell: the application, its web context, the open panel windows, the services and
// the program's managed state. `App` is the application handle: cheap to copy, and every handler
// and task holds its own copy.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/shell/window.hpp"
#include "platform/web/assets.hpp"
#include "platform/web/context_menu.hpp"
#include "platform/web/page_guard.hpp"

namespace morvellan {
// The program's managed state: one struct, defined by the program, registered with the shell
// once at start-up.
struct ProgramState;
}  // namespace morvellan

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
  std::vector<Window> windows() const;

  // The program's managed state, for the whole run; any thread (its parts guard themselves).
  ProgramState& state() const;

  // Asks the page of every open window, one after the other, whether it may be left: its
  // "leave this page?" check, which may put the engine's question to the user on that window.
  // `done` runs once on the UI thread: true when every page agreed, false at the first that
  // stays (the later ones aren't asked) or when the program ends meanwhile. The windows stay
  // open either way. UI thread.
  void ask_pages_to_leave(std::function<void(bool all_agreed)> done) const;

  // Records every open window's state and writes the placement store now (before a restart,
  // which doesn't come back to the end of the loop).
  void save_placement() const;

  const ShellSettings& settings() const;

  // The backend's record of the application, opaque to the program.
  const std::shared_ptr<AppImpl>& impl() const { return impl_; }

 private:
  std::shared_ptr<AppImpl> impl_;
};

// Builder and runner of the shell (start-up side). Order of calls follows start-up; everything
// is called before run().
class Shell {
 public:
  Shell(ShellSettings settings, std::shared_ptr<ProgramState> state);

  // Second-launch hand-over: arguments and working directory of the new launch.
  void on_second_launch(std::function<void(App, std::vector<std::string>, std::string)> f);

  // Serves `table` under the local asset host. The table must outlive the shell (it is static
  // embedded data).
  void serve_assets(std::span<const Asset> table);
  // Every window's context menu: the engine's items that don't work in a panel window removed,
  // and an item that hands a link to the desktop.
  void set_context_menu(ContextMenuSettings settings);
  // Checks the spelling of text fields in `languages` (dictionary names such as "tr_TR"), from a
  // little after the first web page has loaded.
  void check_spelling(std::vector<std::string> languages);
  // What the page guard in every web process is told when the process starts.
  void set_page_guard_data(PageGuardData data);

  // The set-up step: runs once on the UI thread when the event loop starts; its failure is fatal.
  void setup(std::function<Result<>(App)> f);

  // Builds the shell and runs the event loop until the last window has closed (or SIGTERM/
  // SIGINT), then takes the windows, views and web context down in order. Returns an error when
  // the shell cannot be built; otherwise the exit code.
  Result<int> run();

  // The backend's record of the application, opaque to the program.
  const std::shared_ptr<AppImpl>& impl() const { return impl_; }

 private:
  std::shared_ptr<AppImpl> impl_;
};

}  // namespace morvellan::platform
