#include "platform/web/download_place.hpp"

#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#include <random>
#include <system_error>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <utility>

namespace morvellan::platform {

DownloadPlace::DownloadPlace(DownloadPlace&& o) noexcept
    : target_(std::move(o.target_)),
      dir_(std::move(o.dir_)),
      write_path_(std::move(o.write_path_)),
      device_(o.device_),
      inode_(o.inode_),
      completed_(o.completed_),
      empty_(std::exchange(o.empty_, true)) {}

DownloadPlace& DownloadPlace::operator=(DownloadPlace&& o) noexcept {
  if (this != &o) {
    release();
    target_ = std::move(o.target_);
    dir_ = std::move(o.dir_);
    write_path_ = std::move(o.write_path_);
    device_ = o.device_;
    inode_ = o.inode_;
    completed_ = o.completed_;
    empty_ = std::exchange(o.empty_, true);
  }
  return *this;
}

DownloadPlace::~DownloadPlace() { release(); }

// The claim and its checks stand on the file system's own exclusive create and file identity,
// which POSIX and Windows spell differently: open(O_EXCL | O_NOFOLLOW) and device and inode
// there, CreateFile(CREATE_NEW) and volume serial and file index here.
#ifdef _WIN32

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

// downloads_dir_for is the XDG rule of Linux desktops; Windows' Downloads folder is the known
// folder the backend asks the shell for.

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

#else

namespace {

Error system_error(const std::string& what, int code) { return Error{what + ": " + std::strerror(code)}; }

std::string parent_dir(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Empties and removes a folder this process made; it holds only files the web view wrote.
void remove_dir(const std::string& dir) {
  if (DIR* folder = opendir(dir.c_str())) {
    while (dirent* entry = readdir(folder)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      unlinkat(dirfd(folder), entry->d_name, 0);
    }
    closedir(folder);
  }
  rmdir(dir.c_str());
}

}  // namespace

std::optional<std::string> downloads_dir_for(const char* configured, const std::string& home) {
  struct stat home_info {};
  const bool have_home = !home.empty() && stat(home.c_str(), &home_info) == 0;
  // A link or a spelling such as "$HOME/" is the home folder all the same.
  auto usable = [&](const char* dir) {
    struct stat info {};
    return stat(dir, &info) == 0 && S_ISDIR(info.st_mode) &&
           !(have_home && info.st_dev == home_info.st_dev && info.st_ino == home_info.st_ino);
  };
  if (configured && *configured && usable(configured)) return std::string(configured);
  if (!have_home || !S_ISDIR(home_info.st_mode)) return std::nullopt;
  std::string fallback = home;
  if (fallback.back() != '/') fallback += '/';
  fallback += kFallbackDownloadsName;
  if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!usable(fallback.c_str())) return std::nullopt;
  return fallback;
}

bool path_is_taken(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

Result<DownloadPlace> DownloadPlace::claim(const std::string& target) {
  // O_EXCL also refuses a link, even one that leads nowhere.
  int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(system_error(target, errno));
  struct stat info {};
  int result = fstat(fd, &info);
  int code = errno;
  close(fd);
  if (result != 0) {
    unlink(target.c_str());
    return std::unexpected(system_error(target, code));
  }

  DownloadPlace place;
  place.target_ = target;
  place.device_ = info.st_dev;
  place.inode_ = info.st_ino;
  place.empty_ = false;
  // Beside the target, so the finished file is moved in by a rename on the same file system.
  std::string tmpl = parent_dir(target) + "/.indiriliyor-XXXXXX";
  if (!mkdtemp(tmpl.data())) {
    code = errno;
    place.release();
    return std::unexpected(system_error(tmpl, code));
  }
  place.dir_ = tmpl;
  place.write_path_ = tmpl + "/indirme";
  return place;
}


bool DownloadPlace::claim_intact() const {
  struct stat info {};
  return lstat(target_.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_dev == device_ &&
         info.st_ino == inode_ && info.st_size == 0;
}

Result<> DownloadPlace::complete() {
  if (empty_ || completed_) return error("indirme yeri kullanılmış");
  struct stat info {};
  if (lstat(write_path_.c_str(), &info) != 0) return std::unexpected(system_error(write_path_, errno));
  if (!S_ISREG(info.st_mode)) return error(write_path_ + ": düzenli bir dosya değil");
  if (!claim_intact()) return error(target_ + ": ayrılan ad başka bir dosyaya geçmiş");
  if (rename(write_path_.c_str(), target_.c_str()) != 0) return std::unexpected(system_error(target_, errno));
  completed_ = true;
  return {};
}

void DownloadPlace::release() {
  if (empty_) return;
  empty_ = true;
  if (!dir_.empty()) remove_dir(dir_);
  if (!completed_ && claim_intact()) unlink(target_.c_str());
}

#endif

}  // namespace morvellan::platform
