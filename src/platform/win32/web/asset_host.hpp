// The embedded pages under the local asset host on Windows: a WebResourceRequested filter for
// "morvellan://<local asset host>/*" answers each request from memory (the shared table and its
// Brotli decoding), so nothing of the start page is a file on disk.
#pragma once

#include <span>
#include <string>

#include "WebView2.h"
#include "platform/web/assets.hpp"

namespace morvellan::platform {

void attach_asset_host(ICoreWebView2* view, std::string host, std::span<const Asset> table);

}  // namespace morvellan::platform
