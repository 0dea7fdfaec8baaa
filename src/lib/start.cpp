#include "lib/start.hpp"

#include <cstdlib>
#include <memory>
#include <optional>

#include "bridge/command_dispatcher.hpp"
#include "bridge/download_handler.hpp"
#include "bridge/notify_command.hpp"
#include "bridge/page_stand_ins.hpp"
#include "lib/access_table.hpp"
#include "lib/config.hpp"
#include "lib/embedded_assets.hpp"
#include "lib/page_guard_data.hpp"
#include "navigation/app_menu.hpp"
#include "navigation/menu_actions.hpp"
#include "navigation/panel_address.hpp"
#include "navigation/program_state.hpp"
#include "platform/bridge/bridge.hpp"
#include "platform/core/big_stack.hpp"
#include "platform/core/fatal.hpp"
#include "platform/desktop/menu.hpp"
#include "platform/desktop/notifications.hpp"
#include "platform/desktop/opener.hpp"
#include "platform/desktop/product_icon.hpp"
#include "shell/bring_forward.hpp"
#include "shell/panel_windows.hpp"
#include "shell/second_launch.hpp"
#include "update/update.hpp"

namespace morvellan {
namespace {

constexpr std::size_t kConfigStackSize = 8 * 1024 * 1024;

// The set-up step: runs once on the UI thread when the event loop starts.
platform::Result<> setup_step(platform::App app, UpdateThread& update_thread) {
  auto menu = build_app_menu(app.state().config);
  if (!menu) return std::unexpected(menu.error());
  if (auto applied = platform::set_app_menu(app, *menu); !applied) return applied;
  platform::add_menu_event_handler(app, handle_menu_event);
  platform::install_notification_action(
      app, std::string(kWindowNotificationAction),
      [app](const std::string& label) { bring_window_forward(app, label); });
  platform::install_notification_action(
      app, std::string(kDownloadNotificationAction),
      [](const std::string& file) { platform::show_in_file_manager(file); });
  // Before any window can start a download of this run.
  remove_interrupted_downloads();

  auto main_window = create_panel_window(app, "main", std::string(kStartPage));
  if (!main_window) return std::unexpected(main_window.error());
  update_thread.start(app);
  return {};
}

// Runs the program to its end; returns the exit code. What it made is destroyed on return.
int run() {
  std::optional<Config> config;
  auto work = platform::run_with_big_stack(kConfigStackSize, [&] { config = build_config(); });
  if (!work) platform::fatal_exit("Morvellan başlatılamadı: " + work.error().message);

  auto state = std::make_shared<ProgramState>();
  state->config = config->program;
  // The lower folders' calls into shell/ and update/.
  state->hooks = ProgramHooks{
      .open_window = open_new_window,
      .check_for_updates = start_user_update_check,
  };
  platform::Shell shell(config->shell, state);
  shell.on_second_launch([](platform::App app, std::vector<std::string> args, std::string dir) {
    handle_second_launch(std::move(app), args, dir);
  });
  // The page guard in each web process gets the policy's hosts before anything loads.
  shell.set_page_guard_data(page_guard_data(config->program.hosts));
  // Agency staff write Turkish in the panel's forms.
  shell.check_spelling({"tr_TR"});
  shell.set_context_menu({.open_link_label = "Bağlantıyı tarayıcıda aç",
                          .open_link = [](const std::string& url) { open_externally(url); }});
  shell.serve_assets(embedded_pages());
  platform::install_default_icon(shell, embedded_icons());
  // The command dispatcher behind the bridge, with the access-control record and what pages get
  // in place of their dialogs, notifications and new-window links.
  platform::install_bridge(shell, {build_access_table(), config->package.version,
                                   [program = config->program](platform::CommandCall call) {
                                     return dispatch_command(program, std::move(call));
                                   },
                                   page_stand_ins()});
  // Declared after the shell: stopped and joined before the shell is destroyed.
  UpdateThread update_thread;
  shell.setup([&update_thread](platform::App app) { return setup_step(std::move(app), update_thread); });

  auto result = shell.run();
  if (!result) platform::fatal_exit("Morvellan başlatılamadı: " + result.error().message);
  return *result;
}

}  // namespace

void start() { std::exit(run()); }

}  // namespace morvellan
