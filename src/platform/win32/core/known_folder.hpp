// The user's known folders (FOLDERID_LocalAppData, FOLDERID_Downloads…) as UTF-8 paths.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <optional>
#include <string>

namespace morvellan::platform {

// Nothing when the shell can't name the folder (no profile, a redirection that fails).
std::optional<std::wstring> known_folder(REFKNOWNFOLDERID id);

// The folder the executable was loaded from, with a trailing backslash.
std::wstring executable_folder();

}  // namespace morvellan::platform
