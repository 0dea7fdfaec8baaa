// Whole small files on Windows: read at once, replaced through a temporary file beside the
// target and MoveFileExW, which (unlike rename on Windows) replaces an existing target.
#include "platform/core/files.hpp"

#include <windows.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace morvellan::platform {

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

bool replace_file(const std::filesystem::path& path, std::string_view text) {
  std::error_code ec;
  const auto dir = path.parent_path();
  // The folder inherits the user profile's access rules, which keep other users out.
  if (!dir.empty() && !std::filesystem::exists(dir, ec)) {
    std::filesystem::create_directories(dir, ec);
    if (ec) return false;
  }
  std::random_device random;
  std::wstring temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 8 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temp = path.wstring() + L"." + std::to_wstring(random()) + L".tmp";
    file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  for (std::size_t written = 0; ok && written < text.size();) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - written, 1u << 30));
    DWORD done = 0;
    ok = WriteFile(file, text.data() + written, chunk, &done, nullptr) && done > 0;
    written += done;
  }
  ok = ok && FlushFileBuffers(file);
  ok = CloseHandle(file) && ok;
  if (ok && MoveFileExW(temp.c_str(), path.wstring().c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  DeleteFileW(temp.c_str());
  return false;
}

}  // namespace morvellan::platform
