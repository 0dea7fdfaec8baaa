// HTTPS GET for the updater: https only (redirects too), bounded in size and time, and the
// test certificate trusted for its named hosts only.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/error.hpp"

namespace morvellan::platform {

struct HttpsTrust {
  std::string test_certificate;    // PEM; empty in release builds
  std::vector<std::string> hosts;  // the only hosts it is trusted for (lower case)
};

struct HttpsRequest {
  std::string url;
  std::size_t limit = 0;                      // largest body taken, in bytes
  std::chrono::seconds timeout{60};           // deadline for the whole exchange, redirects included
  std::function<void(std::size_t)> on_chunk;  // optional, bytes of each chunk
};

struct HttpsResponse {
  long status = 0;
  std::string body;
};

inline constexpr int max_redirects = 5;

// The host of an address, lower case ("localhost", "[::1]"), as the trust decision sees it.
Result<std::string> url_host(const std::string& url);

// Follows redirects itself so that each hop is checked (https, trust by host). Any status is
// a result; transport failures, oversize bodies and redirect loops are errors.
Result<HttpsResponse> https_get(const HttpsRequest& request, const HttpsTrust& trust);

}  // namespace morvellan::platform
