// The wire form of a bridge call: the call as the transport posts it, the reply body.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/error.hpp"

namespace morvellan::platform {

// Largest call, in bytes of its JSON text.
inline constexpr std::size_t max_call_size = 1024 * 1024;
// Deepest nesting of arrays and objects in a call.
inline constexpr std::size_t max_call_depth = 64;

struct BridgeRequest {
  std::string command;
  nlohmann::json args;  // a JSON object
};

struct BridgeMessage {
  std::string origin;  // the calling frame's origin, serialised ("null" for opaque ones)
  BridgeRequest call;
};

// A call travels as one text, "<caller origin> <call>": the transport's world names the calling
// frame's origin, and the call is the page's JSON text {"komut": <string>, "argumanlar": <object>}.
Result<BridgeMessage> parse_message(std::string_view message);

// Reply body: {"tamam": <result>} or {"hata": <text>}.
std::string reply_body(const Result<nlohmann::json>& result);

}  // namespace morvellan::platform
