// What a backend's transport does with a parsed call once it knows the caller's window: the
// access check, the shell's own version command, then the program's handler, which answers
// through a completion. `Reply` is the transport's way back (a type with `send(body)`,
// pending_replies.hpp). UI thread.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "bridge/pending_replies.hpp"
#include "platform/bridge/access.hpp"
#include "platform/bridge/bridge.hpp"
#include "platform/bridge/call.hpp"
#include "platform/bridge/wire.hpp"
#include "platform/shell/app.hpp"
#include "platform/shell/window.hpp"

namespace morvellan::platform {

template <class Reply>
void dispatch_call(const BridgeSettings& settings, const App& app, std::optional<Window> window,
                   BridgeMessage& message, Reply reply) {
  auto& call = message.call;
  std::optional<std::string_view> label;
  if (window) label = window->label();
  // Each window has one web view, labelled as the window.
  auto caller = parse_origin(message.origin, app.settings().local_asset_host);
  if (!has_access(settings.access, call.command, caller, label, label))
    return reply.send(reply_body(error(access_error(call.command))));
  if (call.command == version_command) return reply.send(reply_body(nlohmann::json(settings.version)));
  auto completion = completion_for(std::move(reply));
  const bool handled =
      settings.handler && settings.handler(CommandCall{call.command, std::move(call.args), app, window, completion});
  if (!handled) completion.fail(command_not_found_error(call.command));
}

}  // namespace morvellan::platform
