#include "platform/update/install.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/core/system_error_text.hpp"
#include "platform/update/archive.hpp"
#include "platform/update/install_tree.hpp"

namespace morvellan::platform {
namespace {

namespace fs = std::filesystem;


std::string staging_prefix(const InstallPlace& location) {
  return "." + location.root.filename().string() + ".yeni-";
}

fs::path mark_of(const fs::path& tree) { return tree / updater_mark_name; }

// A folder itself, never a link to one: <prefix>.eski and the unpacking folders lie beside the
// install, where anyone who can write there could put a link to a folder of the user's.
bool is_real_dir(const fs::path& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool has_mark(const fs::path& tree) {
  struct stat info;
  return is_real_dir(tree) && lstat(mark_of(tree).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool write_mark(const fs::path& tree) {
  int fd = open(mark_of(tree).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  close(fd);
  return true;
}

void remove_mark(const fs::path& tree) { unlink(mark_of(tree).c_str()); }

// Removes a tree the updater marked, the mark last: a removal cut short leaves a tree still
// marked (or an empty folder), which the next start removes in turn.
Result<> remove_marked_tree(const fs::path& tree) {
  if (!is_real_dir(tree)) return error(tree.string() + " bir klasör değil; silinmedi");
  std::error_code error_code;
  for (fs::directory_iterator it(tree, error_code), end; !error_code && it != end; it.increment(error_code)) {
    if (it->path().filename() == updater_mark_name) continue;
    fs::remove_all(it->path(), error_code);
    if (error_code) break;
  }
  if (error_code) return error(tree.string() + " silinemedi: " + system_error_text(error_code));
  remove_mark(tree);
  if (rmdir(tree.c_str()) != 0) return error(tree.string() + " silinemedi: " + system_error_text(errno));
  return {};
}

bool is_empty_dir(const fs::path& dir) {
  std::error_code error_code;
  return fs::is_directory(fs::symlink_status(dir, error_code)) && fs::is_empty(dir, error_code) &&
         !error_code;
}

// Removes the unpacking folder on every path out unless told to keep it.
struct TempDir {
  fs::path path;
  ~TempDir() {
    if (!path.empty()) (void)remove_marked_tree(path);
  }
};

void sync_dir(const fs::path& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

// Makes `incoming` the tree at `place` and puts the tree that was there under `incoming`'s name:
// atomically where the file system can exchange two names, else by two renames, undone if the
// second fails.
Result<> exchange(const fs::path& incoming, const fs::path& place, const fs::path& spare) {
  if (renameat2(AT_FDCWD, incoming.c_str(), AT_FDCWD, place.c_str(), RENAME_EXCHANGE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return error(system_error_text(errno));
  if (rename(place.c_str(), spare.c_str()) != 0) return error(system_error_text(errno));
  if (rename(incoming.c_str(), place.c_str()) != 0) {
    int code = errno;
    rename(spare.c_str(), place.c_str());
    return error(system_error_text(code));
  }
  if (rename(spare.c_str(), incoming.c_str()) != 0) return error(system_error_text(errno));
  return {};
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
  if (error_code) return error("çalışan programın yeri okunamadı: " + system_error_text(error_code));
  return install_place(path);
}

fs::path old_install_path(const InstallPlace& location) {
  return location.root.parent_path() / (location.root.filename().string() + ".eski");
}

Result<> install_package(std::span<const std::uint8_t> package, const InstallPlace& location,
                         const PackageExpectation& expected) {
  const auto parent = location.root.parent_path();
  if (auto r = check_tree_is_ours(location.root); !r) return r;
  struct stat root_stat;
  if (stat(location.root.c_str(), &root_stat) != 0)
    return error("kurulum klasörü bulunamadı: " + location.root.string());

  // A tree kept from an earlier update goes now; anything else of that name is not ours to take.
  const auto old = old_install_path(location);
  struct stat old_stat;
  if (lstat(old.c_str(), &old_stat) == 0) {
    if (is_empty_dir(old)) {
      rmdir(old.c_str());
    } else if (!S_ISDIR(old_stat.st_mode) || !has_mark(old)) {
      return error(old.string() + " güncelleyicinin değil; kaldırılmadıkça güncelleme kurulamaz");
    } else if (auto r = remove_marked_tree(old); !r) {
      return error("önceki sürümün kalıntısı silinemedi: " + r.error().message);
    }
  }

  // Unpacked beside the install, on the same file system, so that the swap is a rename. The
  // mark goes in first: whatever is left of this folder after a crash is known as ours.
  std::string tmpl = (parent / (staging_prefix(location) + "XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) return error("paket açılacak klasör oluşturulamadı: " + system_error_text(errno));
  TempDir staging{tmpl};
  if (!write_mark(staging.path)) return error("paket açılacak klasöre yazılamadı: " + system_error_text(errno));

  if (auto r = unpack_archive(package, staging.path); !r) return r;
  if (auto r = check_unpacked_tree(staging.path, expected.version,
                                   fs::path("bin") / location.executable.filename(), expected.reference);
      !r)
    return r;
  chmod(staging.path.c_str(), root_stat.st_mode & 07777);

  // The new tree reaches the disk before its name does.
  int fd = open(staging.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    syncfs(fd);
    close(fd);
  }

  // Both trees carry the mark while they trade names, so the one under the unpacking name is
  // always known as ours; the installed one loses it right after (or at the next start).
  if (!write_mark(location.root)) return error("kurulum klasörüne yazılamadı: " + system_error_text(errno));
  if (auto r = exchange(staging.path, location.root, old); !r) {
    remove_mark(location.root);
    return error("yeni sürüm yerine konamadı: " + r.error().message);
  }
  remove_mark(location.root);
  // The old tree now lies under the unpacking name. It stays until the next start, under
  // <prefix>.eski or, if that rename fails or is interrupted, under the unpacking name.
  if (rename(staging.path.c_str(), old.c_str()) != 0) {
    // The roll-back needs it under <prefix>.eski.
    int code = errno;
    staging.path.clear();
    sync_dir(parent);
    return error("önceki sürüm saklanamadı: " + system_error_text(code));
  }
  staging.path.clear();
  sync_dir(parent);
  return {};
}

Result<> roll_back_install(const InstallPlace& location) {
  const auto old = old_install_path(location);
  struct stat old_stat;
  if (lstat(old.c_str(), &old_stat) == 0 && S_ISLNK(old_stat.st_mode))
    return error("önceki sürüm geri konamadı: " + old.string() + " bir bağlantı, izlenmez");
  if (!has_mark(old)) return error("önceki sürüm bulunamadı (" + old.string() + ")");
  std::string tmpl = (location.root.parent_path() / (staging_prefix(location) + "XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) return error("önceki sürüm geri konamadı: " + system_error_text(errno));
  const fs::path spare = tmpl;
  rmdir(spare.c_str());
  // Marked on both sides again: the failed tree ends under <prefix>.eski and goes at the next
  // start if its removal below is cut short.
  write_mark(location.root);
  if (auto r = exchange(old, location.root, spare); !r) {
    remove_mark(location.root);
    return error("önceki sürüm geri konamadı: " + r.error().message);
  }
  remove_mark(location.root);
  sync_dir(location.root.parent_path());
  (void)remove_marked_tree(old);
  return {};
}

void remove_old_install(const InstallPlace& location) {
  std::error_code ignored;
  const auto old = old_install_path(location);
  if (has_mark(old))
    (void)remove_marked_tree(old);
  else if (is_empty_dir(old))
    rmdir(old.c_str());
  remove_mark(location.root);
  const auto prefix = staging_prefix(location);
  for (fs::directory_iterator it(location.root.parent_path(), ignored), end; !ignored && it != end;
       it.increment(ignored)) {
    if (!it->path().filename().string().starts_with(prefix)) continue;
    struct stat info;
    if (lstat(it->path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
    if (has_mark(it->path())) {
      (void)remove_marked_tree(it->path());
    } else {
      // Made but not yet marked: only an empty folder goes.
      rmdir(it->path().c_str());
    }
  }
}

}  // namespace morvellan::platform
