// The property-store block of a .lnk file ([MS-SHLLINK] 2.5.7, its contents [MS-PROPSTORE]),
// written by hand where the system's shell link object keeps the property store only in memory
// (Wine's does: Save writes no PropertyStoreDataBlock). Windows writes the block itself, and then
// the file is left as it is.
#pragma once

#include <string>

namespace setup_helper {

// Adds a PropertyStoreDataBlock holding System.AppUserModel.ID = `app_id` to the saved shortcut
// `link` when it has none. Returns a Windows error code (0: the file carries a block).
unsigned long ensure_app_id_block(const std::wstring& link, const std::wstring& app_id);

}  // namespace setup_helper
