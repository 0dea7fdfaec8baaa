// The engine's sandbox around web processes: each runs in namespaces of its own (bubblewrap),
// seeing a read-only view of the system plus the folders the client names. Web processes render
// frames of other origins inside panel pages, so they get no more of the machine than they need.
#pragma once

#include <filesystem>
#include <string>

#include "platform/core/error.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace morvellan::platform {

// Whether a sandbox can start on this machine: the engine's launcher and D-Bus filter are
// installed and a trial sandbox with every namespace the launcher asks for runs. The error says
// why not (a missing program, no user namespaces in a container...).
Result<> probe_web_sandbox();

// Turns the sandbox on for every web process of `context`, with `visible` (read-only) inside it.
// Must run before the context starts its first web process.
void enable_web_sandbox(WebKitWebContext* context, const std::filesystem::path& visible);

}  // namespace morvellan::platform
