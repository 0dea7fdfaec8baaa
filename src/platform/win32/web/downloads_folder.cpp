// The user's Downloads folder on Windows: the known folder FOLDERID_Downloads (which the user may
// have moved; the shell knows where).
#include "platform/web/download_place.hpp"

#include <windows.h>

#include "win32/core/known_folder.hpp"
#include "win32/core/wide.hpp"

namespace morvellan::platform {

std::optional<std::string> downloads_dir() {
  auto folder = known_folder(FOLDERID_Downloads);
  if (!folder) return std::nullopt;
  const DWORD attributes = GetFileAttributesW(folder->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // A Downloads folder the user deleted is made again, as Explorer would.
    if (!CreateDirectoryW(folder->c_str(), nullptr)) return std::nullopt;
  } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return std::nullopt;
  }
  return narrow(*folder);
}

}  // namespace morvellan::platform

namespace morvellan::platform {

// NTFS and MAX_PATH, whatever the folder: the shell's own dialogs open no longer path.
FileNameRules file_name_rules(const std::string&) { return kWindowsFileNames; }

// The web view writes a download under a temporary name of its own and removes it when the
// download is interrupted; this backend claims no name ahead, so nothing of ours is left.
void remove_download_leftovers(const std::string&) {}

}  // namespace morvellan::platform
