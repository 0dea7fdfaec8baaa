/*
 * Asks Windows for folder paths and returns them as owned wide strings, with nullopt or an empty
 * string on failure.
 */
#include "win32/core/known_folder.hpp"

#include <objbase.h>

namespace morvellan::platform {

std::optional<std::wstring> known_folder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  // The path is freed even when the call fails.
  const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
  std::optional<std::wstring> folder;
  if (SUCCEEDED(result) && path && *path) folder = std::wstring(path);
  CoTaskMemFree(path);
  return folder;
}

std::wstring executable_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A full buffer means the path was cut off, so only a shorter length is accepted; otherwise
    // the buffer doubles, 260 to 520, and the call repeats.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const auto slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

}  // namespace morvellan::platform
