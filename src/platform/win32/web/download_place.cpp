// Where downloads go on Windows: the known folder FOLDERID_Downloads (which the user may have
// moved; the shell knows where), and the existence query the naming rules ask.
#include "platform/web/download_place.hpp"

#include <windows.h>

#include <filesystem>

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

std::optional<std::string> downloads_dir_for(const char* configured, const std::string& home) {
  std::error_code ec;
  const auto is_folder = [&](const std::filesystem::path& path) { return std::filesystem::is_directory(path, ec); };
  const std::filesystem::path home_path(widen(home));
  if (configured && *configured) {
    const std::filesystem::path path(widen(configured));
    if (is_folder(path) && !(home.empty() ? false : std::filesystem::equivalent(path, home_path, ec)))
      return std::string(configured);
  }
  if (home.empty() || !is_folder(home_path)) return std::nullopt;
  const auto fallback = home_path / kFallbackDownloadsName;
  std::filesystem::create_directory(fallback, ec);
  if (!is_folder(fallback)) return std::nullopt;
  return narrow(fallback.wstring());
}

bool path_is_taken(const std::string& path) {
  // A link's own attributes, not its target's: one that leads nowhere is taken all the same.
  return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace morvellan::platform
