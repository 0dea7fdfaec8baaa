// Where the web-process module (the page guard) lies beside the executable, and the web context
// that loads it into every web process it starts.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "platform/core/error.hpp"
#include "platform/web/page_guard.hpp"

#include <webkit2/webkit2.h>

namespace morvellan::platform {

// The module folder of the running executable, found from /proc/self/exe (never from the
// environment): a fixed path relative to the executable's folder, the same in the build tree
// and in an install.
Result<std::filesystem::path> web_extension_dir();

// Fails when the page guard is not in its folder; otherwise every web process of `context` loads it.
Result<> connect_web_extensions(WebKitWebContext* context);

// Hands `data` to the module of every web process `context` starts from now on. Called before
// anything loads in the context (a context hook), as the engine only passes it at a process's start.
void set_web_extension_data(WebKitWebContext* context, const PageGuardData& data);

}  // namespace morvellan::platform
