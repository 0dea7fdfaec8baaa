#include "platform/web/download_place.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

namespace morvellan::platform {
namespace {

Error system_error(const std::string& what, int code) { return Error{what + ": " + std::strerror(code)}; }

// "a.txt" gives ".", "/a.txt" gives "/", and "/x/a.txt" gives "/x".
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
      // Flag 0 removes files and links but not folders; a subfolder would stay and make the rmdir
      // below fail unreported.
      unlinkat(dirfd(folder), entry->d_name, 0);
    }
    closedir(folder);
  }
  rmdir(dir.c_str());
}

constexpr std::string_view kClaimRecordHeader = "morvellan-download-claim 1";

std::string claim_record(std::uint64_t device, std::uint64_t inode, const std::string& name) {
  std::ostringstream record;
  record << kClaimRecordHeader << '\n' << device << ' ' << inode << '\n' << name << '\n';
  return record.str();
}

struct ClaimRecord {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::string name;
};

std::optional<ClaimRecord> read_claim_record(int staging_fd) {
  int fd = openat(staging_fd, kClaimRecordName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // A record is a few dozen bytes; a name at most a few hundred.
  char buffer[8192];
  ssize_t length = read(fd, buffer, sizeof buffer);
  close(fd);
  if (length <= 0 || static_cast<std::size_t>(length) == sizeof buffer) return std::nullopt;
  std::istringstream in(std::string(buffer, static_cast<std::size_t>(length)));
  std::string header, ids, name;
  if (!std::getline(in, header) || header != kClaimRecordHeader) return std::nullopt;
  if (!std::getline(in, ids) || !std::getline(in, name)) return std::nullopt;
  ClaimRecord record;
  std::istringstream numbers(ids);
  if (!(numbers >> record.device >> record.inode)) return std::nullopt;
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return std::nullopt;
  record.name = std::move(name);
  return record;
}

void remove_leftover(int dir_fd, const char* staging_name) {
  struct stat info {};
  if (fstatat(dir_fd, staging_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode) ||
      info.st_uid != getuid())
    return;
  int staging_fd = openat(dir_fd, staging_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (staging_fd < 0) return;
  auto record = read_claim_record(staging_fd);
  if (!record) {
    close(staging_fd);
    return;
  }
  struct stat claimed {};
  if (fstatat(dir_fd, record->name.c_str(), &claimed, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(claimed.st_mode) &&
      claimed.st_size == 0 && claimed.st_dev == record->device && claimed.st_ino == record->inode)
    unlinkat(dir_fd, record->name.c_str(), 0);
  // The folder holds only what the web view wrote and the record; a folder inside it, which
  // nothing of ours makes, keeps the folder.
  if (DIR* folder = fdopendir(staging_fd)) {
    while (dirent* entry = readdir(folder)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      unlinkat(dirfd(folder), entry->d_name, 0);
    }
    closedir(folder);
  } else {
    close(staging_fd);
  }
  unlinkat(dir_fd, staging_name, AT_REMOVEDIR);
}

}  // namespace

FileNameRules file_name_rules(const std::string& dir) {
  FileNameRules rules = kPosixFileNames;
  errno = 0;
  // -1 with errno unchanged: no limit; -1 otherwise: the usual one.
  if (long name_max = pathconf(dir.c_str(), _PC_NAME_MAX); name_max > 0)
    rules.max_name_bytes = static_cast<std::size_t>(name_max);
  else if (name_max < 0 && errno == 0)
    rules.max_name_bytes = kNoLimit;
  return rules;
}

void remove_download_leftovers(const std::string& dir) {
  int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return;
  DIR* folder = fdopendir(dup(dir_fd));
  if (!folder) {
    close(dir_fd);
    return;
  }
  // Names first: removing entries while reading the folder may skip others.
  std::vector<std::string> staging;
  while (dirent* entry = readdir(folder))
    if (std::string_view(entry->d_name).starts_with(kStagingPrefix)) staging.emplace_back(entry->d_name);
  closedir(folder);
  for (const auto& name : staging) remove_leftover(dir_fd, name.c_str());
  close(dir_fd);
}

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
  // EEXIST may also stand for a plain file or a link to the home folder, so the result goes
  // through usable() again.
  if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!usable(fallback.c_str())) return std::nullopt;
  return fallback;
}

// lstat doesn't follow links, so a dangling link counts as taken too.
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
  std::string tmpl = parent_dir(target) + "/" + kStagingPrefix + "XXXXXX";
  if (!mkdtemp(tmpl.data())) {
    code = errno;
    place.release();
    return std::unexpected(system_error(tmpl, code));
  }
  place.dir_ = tmpl;
  place.write_path_ = tmpl + "/indirme";
  // Without its record an interrupted download's leftovers could never be told apart.
  const auto record = claim_record(info.st_dev, info.st_ino, target.substr(target.rfind('/') + 1));
  const auto record_path = tmpl + "/" + kClaimRecordName;
  int record_fd = open(record_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool written = record_fd >= 0 && write(record_fd, record.data(), record.size()) ==
                                       static_cast<ssize_t>(record.size());
  code = errno;
  if (record_fd >= 0 && close(record_fd) != 0 && written) {
    written = false;
    code = errno;
  }
  if (!written) {
    place.release();
    return std::unexpected(system_error(record_path, code));
  }
  return place;
}

// The source is marked empty, so its destructor leaves the folder and the reserved file to the new
// owner.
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

// A file that was swapped in under the name, or written to since, fails this test and is then
// neither replaced nor deleted.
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
  // The rename replaces the empty file in one step, so the name is at no moment free for another
  // program.
  if (rename(write_path_.c_str(), target_.c_str()) != 0) return std::unexpected(system_error(target_, errno));
  // From here a second complete() fails and release() removes only the folder.
  completed_ = true;
  return {};
}

void DownloadPlace::release() {
  if (empty_) return;
  empty_ = true;
  if (!dir_.empty()) remove_dir(dir_);
  if (!completed_ && claim_intact()) unlink(target_.c_str());
}

}  // namespace morvellan::platform
