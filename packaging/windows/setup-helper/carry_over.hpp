// Files of the user's own in the install folder (not in its install manifest) survive an
// update: the folder is replaced whole, so they are copied into the new one first. Copied, not
// moved: until the new version stands, the old folder stays exactly as it was.
#pragma once

#include <string>

namespace setup_helper {

// Copies every entry of `old_folder` that its install manifest doesn't list into `new_folder`,
// where the new version has nothing of that name. Links (reparse points) are not followed or
// copied. Without a readable manifest nothing is copied. Returns a Windows error code.
unsigned long carry_over_unlisted(const std::wstring& old_folder, const std::wstring& new_folder);

}  // namespace setup_helper
