// The Windows transport's message: "<call number> <document tag> <claimed origin> <call>", as
// the page-side transport posts it, and the caller's origin from the runtime's Source.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morvellan::platform {

struct TransportCall {
  std::string reply_prefix;  // "<document tag> <call number>": what the reply starts with
  std::string origin;        // the caller's origin, serialised ("null" for opaque ones)
  std::string call;          // the page's JSON text
};

// `source` is the posting document's URI as the runtime reports it. The origin is that URI's;
// where the page's claim differs (a sandboxed frame says "null"), or the URI has an opaque
// origin, it is "null". Nothing when the message has no call number and tag to answer under.
std::optional<TransportCall> parse_transport_message(std::string_view message, std::string_view source);

}  // namespace morvellan::platform
