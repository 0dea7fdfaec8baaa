/*
 * Reads one string argument, hands it on to be opened outside the program and answers null, with
 * no report of the outcome.
 */
#include "bridge/browser_command.hpp"

#include "bridge/arguments.hpp"
#include "navigation/panel_address.hpp"

namespace morvellan {

void browser_command(platform::CommandCall call) {
  auto url = string_arg(call.args, call.name, "url");
  if (!url) return call.completion.fail(url.error().message);
  open_externally(*url);
  call.completion.complete(nullptr);
}

}  // namespace morvellan
