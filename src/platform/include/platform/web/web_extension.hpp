// Where the web-process module (the page guard) lies beside the executable, and the web context
// that loads it into every web process it starts.
#pragma once

#include <filesystem>

#include "platform/core/error.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace morvellan::platform {

// The module folder of the running executable, found from /proc/self/exe (never from the
// environment): a fixed path relative to the executable's folder, the same in the build tree
// and in an install.
Result<std::filesystem::path> web_extension_dir();

// Fails when the page guard is not in its folder; otherwise every web process of `baglam` loads it.
Result<> connect_web_extensions(WebKitWebContext* context);

}  // namespace morvellan::platform
