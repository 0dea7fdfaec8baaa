// Whole-file replacement on Windows: the shared contract of platform/core/files.hpp, which
// POSIX meets with mkstemp, fsync and rename (core/files.cpp).
#include <windows.h>

#include <algorithm>
#include <random>
#include <string>

#include "platform/core/files.hpp"

namespace morvellan::platform {

// Windows has neither mkstemp nor a rename that replaces in every case: the temporary file is
// created exclusively under a random name, and MoveFileEx replaces the old file. A folder made
// here inherits the user's own access rights from the profile folder it is in (no mode bits).
bool replace_file(const std::filesystem::path& path, std::string_view text) {
  std::error_code ec;
  const auto dir = path.parent_path();
  if (!dir.empty() && !std::filesystem::exists(dir, ec)) {
    std::filesystem::create_directories(dir, ec);
    if (ec) return false;
  }
  std::random_device random;
  std::wstring temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temp = path.wstring() + L"." + std::to_wstring(random()) + L".tmp";
    file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  for (std::size_t written = 0; ok && written < text.size();) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - written, 1u << 30));
    DWORD n = 0;
    ok = WriteFile(file, text.data() + written, chunk, &n, nullptr) && n > 0;
    written += n;
  }
  ok = FlushFileBuffers(file) && ok;
  ok = CloseHandle(file) && ok;
  if (ok && MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  DeleteFileW(temp.c_str());
  return false;
}

}  // namespace morvellan::platform
