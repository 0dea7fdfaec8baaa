/*
 * Turns the calling window's taskbar badge on or off from one number, and answers with an error if
 * the window or the number is missing.
 */
#include "bridge/badge_command.hpp"

#include "bridge/arguments.hpp"
#include "bridge/taskbar_badge.hpp"

namespace morvellan {

void badge_command(platform::CommandCall call) {
  if (!call.window) return call.completion.fail(std::string(no_window_error));
  auto count = uint32_arg(call.args, call.name, "sayi");
  if (!count) return call.completion.fail(count.error().message);
  set_taskbar_badge(*call.window, *count != 0);
  call.completion.complete(nullptr);
}

}  // namespace morvellan
