// The embedded assets served to the web view under the "morvellan" URI scheme on the local asset
// host, from memory; no file on disk is reachable through it.
#pragma once

#include <webkit2/webkit2.h>

#include <span>
#include <string>

#include "platform/web/assets.hpp"

namespace morvellan::platform {

// Registers the scheme with a web context (secure, local), serving `table` under `host`. `table`
// must outlive the context (it is static embedded data).
void register_asset_scheme(WebKitWebContext* context, std::string host, std::span<const Asset> table);

// For a web view opened on an embedded page: paints its background in the page's colour before
// the page arrives, and back to the engine's white once it shows anything else.
void prepare_local_page_view(WebKitWebView* view);

}  // namespace morvellan::platform
