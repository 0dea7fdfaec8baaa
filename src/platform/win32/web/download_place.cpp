// A download's claimed place on Windows: CreateFile(CREATE_NEW) holds the name, the volume
// serial and file index are the claim's identity, MoveFileEx moves the finished file onto it.
// The contract is platform/web/download_place.hpp; POSIX meets it in web/download_place.cpp.
// (downloads_dir_for is the XDG rule of Linux desktops: Windows' Downloads folder is the known
// folder, win32/web/downloads_folder.cpp.)
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>

#include "platform/web/download_place.hpp"

namespace morvellan::platform {

namespace {

// The program's paths are UTF-8; Windows' narrow calls would read them in the ANSI code page.
std::filesystem::path native_path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

Error system_error(const std::string& what, DWORD code) {
  return Error{what + ": " + std::system_category().message(static_cast<int>(code))};
}

struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  std::uint64_t size = 0;
  DWORD attributes = 0;
};

// The identity of what is at `path` itself: a link or junction is not followed.
std::optional<FileIdentity> identity_at(const std::filesystem::path& path) {
  HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  if (!ok) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
                      (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow, info.dwFileAttributes};
}

bool is_plain_file(const FileIdentity& id) {
  return !(id.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

}  // namespace

bool path_is_taken(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(native_path(path), ec));
}

Result<DownloadPlace> DownloadPlace::claim(const std::string& target) {
  const auto target_path = native_path(target);
  // CREATE_NEW fails on anything at the name, a link too, even one that leads nowhere.
  HANDLE h = CreateFileW(target_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::unexpected(system_error(target, GetLastError()));
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(h, &info);
  const DWORD code = GetLastError();
  CloseHandle(h);
  if (!ok) {
    DeleteFileW(target_path.c_str());
    return std::unexpected(system_error(target, code));
  }

  DownloadPlace place;
  place.target_ = target;
  place.device_ = info.dwVolumeSerialNumber;
  place.inode_ = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  place.empty_ = false;
  // Beside the target, so the finished file is moved in by a rename on the same volume.
  const auto slash = target.find_last_of("/\\");
  const std::string parent = slash == std::string::npos ? "." : target.substr(0, slash);
  std::random_device random;
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  DWORD last = ERROR_ALREADY_EXISTS;
  for (int attempt = 0; attempt < 100 && last == ERROR_ALREADY_EXISTS; ++attempt) {
    std::string dir = parent + "\\.indiriliyor-";
    for (int i = 0; i < 6; ++i) dir += letters[random() % (sizeof letters - 1)];
    if (CreateDirectoryW(native_path(dir).c_str(), nullptr)) {
      place.dir_ = dir;
      place.write_path_ = dir + "\\indirme";
      return place;
    }
    last = GetLastError();
  }
  place.release();
  return std::unexpected(system_error(parent, last));
}

bool DownloadPlace::claim_intact() const {
  const auto id = identity_at(native_path(target_));
  return id && is_plain_file(*id) && id->volume == device_ && id->index == inode_ && id->size == 0;
}

Result<> DownloadPlace::complete() {
  if (empty_ || completed_) return error("indirme yeri kullanılmış");
  const auto written = identity_at(native_path(write_path_));
  if (!written) return std::unexpected(system_error(write_path_, GetLastError()));
  if (!is_plain_file(*written)) return error(write_path_ + ": düzenli bir dosya değil");
  if (!claim_intact()) return error(target_ + ": ayrılan ad başka bir dosyaya geçmiş");
  if (!MoveFileExW(native_path(write_path_).c_str(), native_path(target_).c_str(), MOVEFILE_REPLACE_EXISTING))
    return std::unexpected(system_error(target_, GetLastError()));
  completed_ = true;
  return {};
}

void DownloadPlace::release() {
  if (empty_) return;
  empty_ = true;
  std::error_code ec;
  if (!dir_.empty()) std::filesystem::remove_all(native_path(dir_), ec);
  if (!completed_ && claim_intact()) DeleteFileW(native_path(target_).c_str());
}

}  // namespace morvellan::platform
