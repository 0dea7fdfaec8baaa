/*
 * Decides two things for an update: whether the installed tree may be replaced as a whole, and
 * whether an unpacked package is fit to take its place. Both checks compare the tree with its own
 * install list by walking it without following links, and both pass over the updater's mark at the
 * top. The installed tree must also be unshared and writable; the package must also carry the
 * expected version and a program for this machine. Nothing here changes the disk.
 */
#include "platform/update/install_tree.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/core/system_error_text.hpp"
#include "platform/update/install_manifest.hpp"

namespace morvellan::platform {
namespace {

namespace fs = std::filesystem;

Error not_ours(const fs::path& root, const std::string& detail) {
  return not_self_updating(root.string() + ": " + detail);
}

// Calls `visit(relative path, lstat)` for every entry under `root`/`relative`, parents before children,
// without following links; stops at the first error `visit` or the walk gives.
Result<> walk(const fs::path& root, const std::string& relative,
              const std::function<Result<>(const std::string&, const struct stat&)>& visit) {
  // A folder that can't be opened leaves the error set, skips the loop and is reported after it.
  // The paths handed to `visit` are spelled like list entries, such as "share/icons", so they can
  // be looked up directly.
  std::error_code error_code;
  fs::directory_iterator it(relative.empty() ? root : root / relative, error_code);
  for (fs::directory_iterator end; !error_code && it != end; it.increment(error_code)) {
    std::string name = it->path().filename().string();
    std::string path = relative.empty() ? name : relative + "/" + name;
    struct stat info;
    if (lstat(it->path().c_str(), &info) != 0)
      return error(it->path().string() + " okunamadı: " + system_error_text(errno));
    if (auto r = visit(path, info); !r) return r;
    // The type comes from lstat, so a link to a folder is visited but not entered.
    if (S_ISDIR(info.st_mode))
      if (auto r = walk(root, path, visit); !r) return r;
  }
  if (error_code) return error((root / relative).string() + " okunamadı: " + system_error_text(error_code));
  return {};
}

// Folders other programs and the desktop share, as this process's environment names them: an
// update swaps its tree as a whole, so none of them is ever one, whatever it holds now.
std::vector<fs::path> shared_prefixes() {
  std::vector<fs::path> prefixes{"/", "/usr", "/usr/local", "/opt", "/etc/xdg", "/usr/share", "/usr/local/share"};
  // The home folder is taken from both the environment and the user database, since HOME can be
  // changed for a single process.
  std::vector<fs::path> homes;
  if (const char* home = std::getenv("HOME"); home && *home) homes.emplace_back(home);
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir)
    homes.emplace_back(entry->pw_dir);
  // With HOME=/home/u this adds /home/u, /home/u/.local, /home/u/.local/share and so on; the empty
  // name stands for the home folder itself.
  for (const auto& home : homes)
    for (const char* below : {"", ".local", ".local/share", ".config", ".cache", ".local/state", ".local/bin"})
      prefixes.push_back(*below ? home / below : home);
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
    if (const char* value = std::getenv(name); value && *value) prefixes.emplace_back(value);
  for (const char* name : {"XDG_DATA_DIRS", "XDG_CONFIG_DIRS"}) {
    const char* value = std::getenv(name);
    // Takes one entry per colon and drops empty ones: "/a::/b" gives /a and /b.
    for (std::string_view rest = value ? value : ""; !rest.empty();) {
      auto colon = rest.find(':');
      if (auto entry = rest.substr(0, colon); !entry.empty()) prefixes.emplace_back(entry);
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  return prefixes;
}

// The shared folder `root` is, after both are resolved (links, "..", a trailing "/").
std::optional<fs::path> shared_prefix_of(const fs::path& root) {
  // Only an exact match counts, so a folder of its own below a shared one, such as /opt/app, is
  // not refused here. The prefix is returned as it was listed, not resolved, so that the message
  // shows the name the user knows.
  std::error_code error_code;
  const auto resolved = fs::canonical(root, error_code);
  if (error_code) return std::nullopt;
  for (const auto& prefix : shared_prefixes()) {
    // A relative value would be resolved against the working directory and could match by
    // accident.
    if (!prefix.is_absolute()) continue;
    auto shared = fs::canonical(prefix, error_code);
    if (!error_code && shared == resolved) return prefix;
  }
  return std::nullopt;
}

// Compares the path from the root, so a file with the mark's name deeper in the tree gets no
// exemption.
bool is_top_mark(const std::string& path) { return path == updater_mark_name; }

// The three header values that have to agree before a program is taken to suit this machine.
struct ElfIdentity {
  unsigned char elf_class = 0;  // 1: 32-bit, 2: 64-bit
  unsigned char data = 0;       // 1: little-endian, 2: big-endian
  std::uint16_t machine = 0;
};

// Twenty bytes are enough: class and byte order are at offsets 4 and 5, the machine number at 18
// and 19. A file too short to fill them is reported as not being an ELF program.
Result<ElfIdentity> read_elf_identity(const fs::path& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return error(path.string() + " okunamadı: " + system_error_text(errno));
  std::array<unsigned char, 20> header{};
  ssize_t n = pread(fd, header.data(), header.size(), 0);
  close(fd);
  if (n != static_cast<ssize_t>(header.size()) || header[0] != 0x7F || header[1] != 'E' || header[2] != 'L' ||
      header[3] != 'F')
    return error(path.filename().string() + " bir ELF programı değil");
  ElfIdentity identity{header[4], header[5], 0};
  if ((identity.elf_class != 1 && identity.elf_class != 2) || (identity.data != 1 && identity.data != 2))
    return error(path.filename().string() + " bozuk bir ELF programı");
  // The machine number is stored in the file's own byte order. Little-endian 3E 00 gives 62,
  // x86-64; big-endian 00 16 gives 22, S390.
  identity.machine = identity.data == 1 ? static_cast<std::uint16_t>(header[18] | (header[19] << 8))
                                        : static_cast<std::uint16_t>((header[18] << 8) | header[19]);
  return identity;
}

// Serves the error message only; the comparison uses the numbers, so a machine not named here is
// still compared correctly and shown by its number.
std::string machine_name(const ElfIdentity& identity) {
  std::string name;
  switch (identity.machine) {
    case 3:
      name = "x86";
      break;
    case 8:
      name = "MIPS";
      break;
    case 20:
      name = "PowerPC";
      break;
    case 21:
      name = "PowerPC64";
      break;
    case 22:
      name = "S390";
      break;
    case 40:
      name = "ARM";
      break;
    case 62:
      name = "x86-64";
      break;
    case 183:
      name = "AArch64";
      break;
    case 243:
      name = "RISC-V";
      break;
    default:
      name = "makine " + std::to_string(identity.machine);
  }
  name += identity.elf_class == 2 ? ", 64 bit" : ", 32 bit";
  name += identity.data == 1 ? ", küçük sonlu" : ", büyük sonlu";
  return name;
}

}  // namespace

// The opening words "Bu kurulum" are also how check_tree_is_ours recognises an error already in
// this form; change them in both places.
Error not_self_updating(const std::string& detail) {
  return Error{
      "Bu kurulum sistemin paket yöneticisiyle güncellenir; uygulama yalnızca kendi klasörüne "
      "kurulduğunda kendini güncelleyebilir (" +
      detail + ")"};
}

// The single checks come first and the walk over the whole tree last. Each refusal is worded as an
// install that can't update itself, with the cause in brackets.
Result<> check_tree_is_ours(const fs::path& root) {
  struct stat info;
  // lstat refuses a root that is itself a link: the update renames the name at this path, which
  // would move the link and not the tree.
  if (lstat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return std::unexpected(not_ours(root, "kurulum klasörü bulunamadı"));
  if (auto shared = shared_prefix_of(root))
    return std::unexpected(not_ours(root, shared->string() + " başka programların da kullandığı ortak bir klasör"));
  auto manifest = read_install_manifest(root);
  if (!manifest) return std::unexpected(not_ours(root, manifest.error().message));
  if (access(root.c_str(), W_OK) != 0) return std::unexpected(not_ours(root, "klasöre yazma izni yok"));
  const auto parent = root.parent_path();
  // Swapping the trees renames entries in the parent folder, which takes write and search
  // permission there, not just in the root.
  if (access(parent.c_str(), W_OK | X_OK) != 0)
    return std::unexpected(not_ours(root, "üst klasör " + parent.string() + " yazılamıyor"));
  // A file that isn't listed stops the update because the old tree is moved away and later deleted
  // as a whole, and that file would go with it. A listed file that is missing is not noticed here.
  auto r = walk(root, "", [&](const std::string& path, const struct stat& entry) -> Result<> {
    if (is_top_mark(path)) return {};
    if (!manifest->contains(path))
      return std::unexpected(not_ours(root, "uygulamaya ait olmayan " + path + " var"));
    // A link's own permissions mean nothing; its folder's do, and that is checked as well.
    if (!S_ISLNK(entry.st_mode) && access((root / path).c_str(), W_OK) != 0)
      return std::unexpected(not_ours(root, path + " yazılamıyor"));
    return {};
  });
  // Errors from `visit` already have the full wording; those from the walk itself, such as an
  // unreadable folder, are wrapped here.
  if (!r && !r.error().message.starts_with("Bu kurulum"))
    return std::unexpected(not_ours(root, r.error().message));
  return r;
}

// Gives the version as a single line without its line break.
Result<std::string> read_version_file(const fs::path& root) {
  const auto path = root / version_file_path;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0)
    return error("sürüm dosyası " + std::string(version_file_path) + " okunamadı: " + system_error_text(errno));
  char buffer[256];
  ssize_t n = read(fd, buffer, sizeof buffer);
  int code = errno;
  close(fd);
  if (n < 0)
    return error("sürüm dosyası " + std::string(version_file_path) + " okunamadı: " + system_error_text(code));
  std::string text(buffer, static_cast<std::size_t>(n));
  // "1.2.3\n" gives "1.2.3"; a second line or a carriage return makes the file invalid.
  if (text.ends_with('\n')) text.pop_back();
  // The length test also catches a file cut off by the buffer: 256 bytes read leave at least 255
  // after the line break is dropped, and 255 is already refused. The longest version accepted has
  // 254 bytes.
  if (text.empty() || text.size() >= sizeof buffer - 1 || text.find_first_of("\n\r") != std::string::npos)
    return error("sürüm dosyası " + std::string(version_file_path) + " geçersiz");
  return text;
}

// `reference` is the program whose machine sets the requirement. Class, byte order and machine
// number must all match, so an AArch64 program (183) is refused when the reference is x86-64 (62).
Result<> check_same_machine(const fs::path& executable, const fs::path& reference) {
  auto own = read_elf_identity(reference);
  if (!own) return std::unexpected(own.error());
  auto other = read_elf_identity(executable);
  if (!other) return std::unexpected(other.error());
  if (own->elf_class != other->elf_class || own->data != other->data || own->machine != other->machine)
    return error(executable.filename().string() + " bu bilgisayarın işlemcisi için değil (" +
                 machine_name(*other) + "; gereken " + machine_name(*own) + ")");
  return {};
}

// `executable` is relative to `root`, while `reference` is a path of its own. The list is checked
// in both directions: the walk refuses what isn't listed, and the count below finds what is listed
// but absent.
Result<> check_unpacked_tree(const fs::path& root, std::string_view version, const fs::path& executable,
                             const fs::path& reference) {
  auto manifest = read_install_manifest(root);
  if (!manifest) return error("paketin kurulum listesi geçersiz: " + manifest.error().message);
  // The walk meets each path once and the list has no duplicates, so equal numbers prove that
  // every listed path is there.
  std::size_t listed_found = 0;
  auto r = walk(root, "", [&](const std::string& path, const struct stat&) -> Result<> {
    if (is_top_mark(path)) return {};
    if (!manifest->contains(path)) return error("paketteki " + path + " kurulum listesinde yok");
    ++listed_found;
    return {};
  });
  if (!r) return r;
  // The loop runs only when the numbers differ, to name the missing path; a difference alone is no
  // error, only an entry lstat can't find.
  if (listed_found != manifest->entries.size())
    for (const auto& entry : manifest->entries) {
      struct stat info;
      if (lstat((root / entry).c_str(), &info) != 0)
        return error("kurulum listesindeki " + entry + " pakette yok");
    }

  auto offered = read_version_file(root);
  if (!offered) return error("pakette " + offered.error().message);
  // The versions are compared as text, so "1.2" and "1.2.0" differ.
  if (*offered != version)
    return error("paketteki sürüm (" + *offered + ") sunulan sürüm (" + std::string(version) + ") değil");

  struct stat info;
  const auto path = root / executable;
  // A link doesn't pass as the program, even one to a valid file; it has to be a regular file its
  // owner may run.
  if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !(info.st_mode & S_IXUSR))
    return error("pakette çalıştırılabilir " + executable.string() + " yok");
  if (auto same = check_same_machine(path, reference); !same)
    return error("paketteki " + same.error().message);
  return {};
}

}  // namespace morvellan::platform
