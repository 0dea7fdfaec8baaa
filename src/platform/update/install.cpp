#include "platform/update/install.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <system_error>

#include "platform/update/archive.hpp"

namespace morvellan::platform {
namespace {

namespace fs = std::filesystem;

std::string system_error(int code) { return std::error_code(code, std::generic_category()).message(); }

std::string staging_prefix(const InstallPlace& location) {
  return "." + location.root.filename().string() + ".yeni-";
}

// Removes the folder on every path out unless told to keep it.
struct TempDir {
  fs::path path;
  ~TempDir() {
    if (!path.empty()) {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  }
};

std::set<std::string> names(const fs::path& dir) {
  std::set<std::string> result;
  std::error_code error_code;
  for (fs::directory_iterator it(dir, error_code), end; !error_code && it != end; it.increment(error_code))
    result.insert(it->path().filename().string());
  return result;
}

// The whole tree is swapped, so it must be ours alone: a prefix shared with other programs
// (/usr, /usr/local, ~/.local) holds names the package doesn't have, and swapping it would
// take those programs away.
Result<> only_ours(const InstallPlace& location, const fs::path& fresh) {
  for (const fs::path& subdir : {fs::path(), fs::path("bin")}) {
    auto new_names = names(fresh / subdir);
    for (const auto& name : names(location.root / subdir))
      if (!new_names.contains(name))
        return error("kurulum klasörü " + location.root.string() + " başka dosyalar da içeriyor (" +
                     (subdir / name).string() +
                     "); güncelleme yalnızca kendi klasörüne kurulmuş uygulamayı değiştirebilir");
  }
  return {};
}

void sync_dir(const fs::path& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

}  // namespace

Result<InstallPlace> install_place(const fs::path& executable) {
  auto bin = executable.parent_path();
  auto root = bin.parent_path();
  if (!executable.is_absolute() || bin.filename() != "bin" || root.empty() || root == root.root_path())
    return error("kurulum yeri bulunamadı: " + executable.string() +
                 " bir kurulum klasörünün bin/ klasöründe değil");
  return InstallPlace{root, executable};
}

Result<InstallPlace> find_install_place() {
  std::error_code error_code;
  auto path = fs::read_symlink("/proc/self/exe", error_code);
  if (error_code) return error("çalışan programın yeri okunamadı: " + error_code.message());
  return install_place(path);
}

fs::path old_install_path(const InstallPlace& location) {
  return location.root.parent_path() / (location.root.filename().string() + ".eski");
}

Result<> install_package(std::span<const std::uint8_t> package, const InstallPlace& location) {
  const auto parent = location.root.parent_path();
  struct stat root_stat;
  if (stat(location.root.c_str(), &root_stat) != 0 || !S_ISDIR(root_stat.st_mode))
    return error("kurulum klasörü bulunamadı: " + location.root.string());
  if (access(location.root.c_str(), W_OK) != 0 || access(parent.c_str(), W_OK | X_OK) != 0)
    return error("kurulum klasörüne yazma izni yok (" + location.root.string() +
                 "); uygulama bir sistem paketiyle kurulduysa paket yöneticisiyle güncelleyin");

  // Unpacked beside the install, on the same file system, so that the swap is a rename.
  std::string tmpl = (parent / (staging_prefix(location) + "XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) return error("paket açılacak klasör oluşturulamadı: " + system_error(errno));
  TempDir staging{tmpl};

  if (auto r = unpack_archive(package, staging.path); !r) return r;
  auto new_executable = staging.path / "bin" / location.executable.filename();
  struct stat info;
  if (lstat(new_executable.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !(info.st_mode & S_IXUSR))
    return error("pakette çalıştırılabilir bin/" + location.executable.filename().string() + " yok");
  if (auto r = only_ours(location, staging.path); !r) return r;
  chmod(staging.path.c_str(), root_stat.st_mode & 07777);

  // The new tree reaches the disk before its name does.
  int fd = open(staging.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    syncfs(fd);
    close(fd);
  }

  const auto old = old_install_path(location);
  std::error_code error_code;
  fs::remove_all(old, error_code);
  if (error_code)
    return error("önceki sürümün kalıntısı silinemedi (" + old.string() + "): " + error_code.message());

  if (renameat2(AT_FDCWD, staging.path.c_str(), AT_FDCWD, location.root.c_str(), RENAME_EXCHANGE) == 0) {
    // The old tree now lies under the unpacking name. It stays until the next start, under
    // <prefix>.eski or, if that rename fails or is interrupted, under the unpacking name.
    rename(staging.path.c_str(), old.c_str());
    staging.path.clear();
  } else if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
    // File systems without an atomic exchange: two renames, undone if the second fails.
    if (rename(location.root.c_str(), old.c_str()) != 0)
      return error("kurulum klasörü taşınamadı: " + system_error(errno));
    if (rename(staging.path.c_str(), location.root.c_str()) != 0) {
      int code = errno;
      rename(old.c_str(), location.root.c_str());
      return error("yeni sürüm yerine konamadı: " + system_error(code));
    }
    staging.path.clear();
  } else {
    return error("yeni sürüm yerine konamadı: " + system_error(errno));
  }
  sync_dir(parent);
  return {};
}

void remove_old_install(const InstallPlace& location) {
  std::error_code ignored;
  fs::remove_all(old_install_path(location), ignored);
  const auto prefix = staging_prefix(location);
  for (fs::directory_iterator it(location.root.parent_path(), ignored), end; !ignored && it != end;
       it.increment(ignored)) {
    if (!it->path().filename().string().starts_with(prefix)) continue;
    std::error_code e;
    fs::remove_all(it->path(), e);
  }
}

}  // namespace morvellan::platform
