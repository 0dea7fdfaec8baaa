// Restart after an update: this process becomes the newly installed executable (exec).
#pragma once

#include <filesystem>

#include "platform/core/error.hpp"
#include "platform/shell/app.hpp"

namespace morvellan::platform {

// Gives up the instance guard's bus name, then execs `calistirilabilir`. Returns only when the
// exec failed (the name is taken back first).
Result<> restart(const App& app, const std::filesystem::path& executable);

}  // namespace morvellan::platform
