#include "platform/bridge/wire.hpp"

#include <algorithm>

#include "platform/core/ascii.hpp"

namespace morvellan::platform {
namespace {

Result<std::string> percent_decode(std::string_view text) {
  std::string output;
  output.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      output.push_back(text[i]);
      continue;
    }
    int hi = i + 2 < text.size() ? hex_digit_value(text[i + 1]) : -1;
    int lo = i + 2 < text.size() ? hex_digit_value(text[i + 2]) : -1;
    if (hi < 0 || lo < 0) return error("Invalid bridge call: bad percent-encoding");
    output.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return output;
}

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

}  // namespace

Result<BridgeRequest> parse_request(std::string_view uri) {
  auto qmark_pos = uri.find('?');
  if (qmark_pos == std::string_view::npos) return error("Invalid bridge call: no call in the request");
  auto query = uri.substr(qmark_pos + 1);
  if (auto hash_pos = query.find('#'); hash_pos != std::string_view::npos) query = query.substr(0, hash_pos);
  // Percent-encoding at most triples the text: no need to decode what can only be too large.
  if (query.size() > 3 * max_call_size) return error("Invalid bridge call: too large");
  auto text = percent_decode(query);
  if (!text) return std::unexpected(text.error());
  if (text->size() > max_call_size) return error("Invalid bridge call: too large");

  if (nesting_depth(*text) > max_call_depth) return error("Invalid bridge call: nested too deeply");

  auto call = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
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
