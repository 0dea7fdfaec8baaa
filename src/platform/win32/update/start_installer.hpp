// Starting the downloaded installer: CreateProcessW with the exact command line, no shell, no
// handles inherited, in the updates folder (so that no folder of the install is held open).
#pragma once

#include <filesystem>

#include "platform/core/error.hpp"
#include "win32/update/updates_folder.hpp"

namespace morvellan::platform {

// The started process; the caller may wait for it or let it go.
Result<OwnedHandle> start_installer(const std::filesystem::path& installer, const std::filesystem::path& folder);

}  // namespace morvellan::platform
