// Start-menu and desktop shortcuts that carry the client's application user model id: the
// notifications the client shows are grouped under that id, and Windows finds their icon and name
// through the shortcut that names it. NSIS's CreateShortcut can't set the property.
#pragma once

#include <string>

namespace setup_helper {

// Writes `link` (a .lnk) to `target`, started in the target's folder, with the target's first
// icon and System.AppUserModel.ID = `app_id`. Returns a Windows error code (0: written).
unsigned long write_shortcut(const std::wstring& link, const std::wstring& target, const std::wstring& app_id);

// Whether `link` is a shortcut whose target is `target` (compared without case): the uninstaller
// removes only the shortcuts that lead to what it removes.
bool shortcut_leads_to(const std::wstring& link, const std::wstring& target);

}  // namespace setup_helper
