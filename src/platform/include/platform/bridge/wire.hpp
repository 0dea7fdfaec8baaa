// The wire form of a bridge call: the call read from the request address, the reply body.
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

// The call travels in the request's query as percent-encoded JSON text
// {"komut": <string>, "argumanlar": <object>}; the request body is never read.
Result<BridgeRequest> parse_request(std::string_view uri);

// Reply body: {"tamam": <result>} or {"hata": <text>}.
std::string reply_body(const Result<nlohmann::json>& result);

}  // namespace morvellan::platform
