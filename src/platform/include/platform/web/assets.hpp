// Embedded assets (the local start page): the table compiled into the program, the look-up of a
// request under the local asset host, and the decoding of their Brotli-compressed content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/error.hpp"

namespace morvellan::platform {

inline constexpr std::string_view asset_scheme = "morvellan";

// One embedded file: its path under the local asset host ("/index.html"), its media type and its
// Brotli-compressed content.
struct Asset {
  std::string_view path;
  std::string_view mime_type;
  std::span<const std::uint8_t> brotli;
};

// Embedded assets are a few kilobytes; a larger output means the data is not what we built.
inline constexpr std::size_t max_decoded_size = 16 * 1024 * 1024;

// Decodes one complete Brotli stream (RFC 7932). Truncated, corrupt or trailing data is an error,
// as is an output larger than `max_size`.
Result<std::string> brotli_decode(std::span<const std::uint8_t> data,
                                  std::size_t max_size = max_decoded_size);

// The asset a request for `url` is answered with: only "morvellan://" + `host` + a path of the
// table (no user, no port; the query is ignored). Null means not found.
const Asset* find_asset(std::span<const Asset> table, std::string_view host, std::string_view url);

// The address under which the web view loads an embedded page: "index.html" →
// "morvellan://<host>/index.html".
std::string local_page_url(std::string_view host, std::string_view path);

// True for an address served by the asset scheme (any host; only the local asset host answers).
bool is_local_asset_url(std::string_view url);

}  // namespace morvellan::platform
