#include "platform/bridge/wire.hpp"

#include <algorithm>

namespace morvellan::platform {
namespace {

// How deeply arrays and objects nest in JSON text (strings skipped). Copying a value is recursive,
// so a call may not nest deeper than any command could need.
std::size_t nesting_depth(std::string_view text) {
  std::size_t depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

Result<BridgeRequest> parse_call(std::string_view text) {
  if (text.size() > max_call_size) return error("Invalid bridge call: too large");

  if (nesting_depth(text) > max_call_depth) return error("Invalid bridge call: nested too deeply");

  auto call = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (call.is_discarded()) return error("Invalid bridge call: not JSON");
  if (!call.is_object()) return error("Invalid bridge call: not an object");
  auto command = call.find("komut");
  auto args = call.find("argumanlar");
  if (command == call.end() || !command->is_string())
    return error("Invalid bridge call: \"komut\" must be a string");
  if (args == call.end() || !args->is_object())
    return error("Invalid bridge call: \"argumanlar\" must be an object");
  return BridgeRequest{command->get<std::string>(), std::move(*args)};
}

}  // namespace

Result<BridgeMessage> parse_message(std::string_view message) {
  auto space = message.find(' ');
  if (space == std::string_view::npos || space == 0) return error("Invalid bridge call: no caller");
  auto call = parse_call(message.substr(space + 1));
  if (!call) return std::unexpected(call.error());
  return BridgeMessage{std::string(message.substr(0, space)), std::move(*call)};
}

std::string reply_body(const Result<nlohmann::json>& result) {
  nlohmann::json body = nlohmann::json::object();
  if (result)
    body["tamam"] = *result;
  else
    body["hata"] = result.error().message;
  // Texts from the program are UTF-8; a stray byte must not turn the answer into an exception.
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace morvellan::platform
