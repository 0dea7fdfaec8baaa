// Embedded assets (the local start page) served to the web view from memory under the
// "morvellan" URI scheme on the local asset host; no file on disk is reachable through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/error.hpp"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;

namespace morvellan::platform {

class Shell;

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
// as is an output larger than `azami`.
Result<std::string> brotli_decode(std::span<const std::uint8_t> data,
                                  std::size_t max_size = max_decoded_size);

// The asset a request for `adres` is answered with: only "morvellan://" + `host` + a path of the
// table (no user, no port; the query is ignored). Null means not found.
const Asset* find_asset(std::span<const Asset> table, std::string_view host, std::string_view url);

// The address under which the web view loads an embedded page: "index.html" →
// "morvellan://<host>/index.html".
std::string local_page_url(std::string_view host, std::string_view path);

// True for an address served by the asset scheme (any host; only the local asset host answers).
bool is_local_asset_url(std::string_view url);

// Registers the scheme with a web context (secure, local), serving `tablo` under `host`. `tablo`
// must outlive the context (it is static embedded data).
void register_asset_scheme(WebKitWebContext* context, std::string host, std::span<const Asset> table);

// The same for the shell's web context and its local asset host, once the context exists.
void install_asset_scheme(Shell& shell, std::span<const Asset> table);

// For a web view opened on an embedded page: paints its background in the page's colour before
// the page arrives, and back to the engine's white once it shows anything else.
void prepare_local_page_view(WebKitWebView* view);

}  // namespace morvellan::platform
