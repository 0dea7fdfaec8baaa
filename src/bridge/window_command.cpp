#include "bridge/window_command.hpp"

#include "bridge/arguments.hpp"
#include "navigation/program_state.hpp"
#include "navigation/panel_address.hpp"
#include "navigation/program_hooks.hpp"
#include "platform/core/task_pool.hpp"

namespace morvellan {

platform::Result<platform::Url> window_url(std::string_view url, std::string_view panel_host) {
  auto parsed = platform::parse_url(url);
  if (!parsed) return platform::error(std::string(invalid_url_error));
  if (!is_panel_page(*parsed, panel_host)) return platform::error(std::string(not_panel_page_error));
  return std::move(*parsed);
}

void window_command(const ProgramConfig& config, platform::CommandCall call) {
  // The calling window is of no use to the task, and its handle is not the worker's to drop.
  call.window.reset();
  // Nothing cancels the task: the window opens also when the calling page has gone meanwhile.
  platform::TaskPool::shared().submit([call = std::move(call), panel_host = config.hosts.panel_host] {
    auto url = string_arg(call.args, call.name, "url");
    if (!url) return call.completion.fail(url.error().message);
    auto parsed = window_url(*url, panel_host);
    if (!parsed) return call.completion.fail(parsed.error().message);
    auto window = call.app.state().hooks.open_window(call.app, *parsed);
    if (!window) return call.completion.fail(window.error().message);
    call.completion.complete(nullptr);
  });
}

}  // namespace morvellan
