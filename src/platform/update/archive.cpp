/*
 * Unpacks a gzip-compressed tar held in memory into a folder that already exists, and gives up at
 * the first entry that breaks a rule. Each entry's name is split and rejoined into one plain
 * relative form, checked, and rewritten as an absolute path under the target before libarchive
 * writes it. Link targets are judged twice: by their text before writing, then by resolving them
 * on disk once the tree is complete. An error leaves what was already written in place, so the
 * caller has to remove the folder.
 */
#include "platform/update/archive.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/core/handle.hpp"
#include "platform/core/system_error_text.hpp"

namespace morvellan::platform {
namespace {

namespace fs = std::filesystem;
using Reader = Handle<archive, archive_read_free>;
using Writer = Handle<archive, archive_write_free>;

// libarchive can fail without a message: its error string is then null.
std::string message_of(archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "bilinmeyen hata";
}

// Splits an archive path into its parts; "." and empty parts vanish. Nothing for an absolute
// path or one with "..".
std::optional<std::vector<std::string>> split_path(std::string_view path) {
  // An empty list and nothing mean different things: "./" gives an empty list, the root itself,
  // while "/bin" and "a/../b" give nothing. "./bin//app" becomes {"bin", "app"}.
  if (path.starts_with('/')) return std::nullopt;
  std::vector<std::string> result;
  while (!path.empty()) {
    auto slash = path.find('/');
    auto part = path.substr(0, slash);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") result.emplace_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return result;
}

// Yields the single spelling of a path that the duplicate and hard link checks compare, with no
// leading or trailing slash.
std::string join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) joined += (joined.empty() ? "" : "/") + part;
  return joined;
}

// A relative link target read from the link's own folder must stay inside the root.
bool link_stays_inside(const std::vector<std::string>& link_path, std::string_view target) {
  // `link_path` must have at least one part, as the link's own name is dropped to get its folder;
  // the caller skips empty paths before this. For a link at lib/x, "../bin/app" empties the stack
  // and then refills it, so it passes; "../../etc" meets ".." with the stack already empty and
  // fails.
  if (target.empty() || target.starts_with('/')) return false;
  std::vector<std::string> stack(link_path.begin(), link_path.end() - 1);
  while (!target.empty()) {
    auto slash = target.find('/');
    auto part = target.substr(0, slash);
    if (part == "..") {
      if (stack.empty()) return false;
      stack.pop_back();
    } else if (!part.empty() && part != ".") {
      stack.emplace_back(part);
    }
    if (slash == std::string_view::npos) break;
    target.remove_prefix(slash + 1);
  }
  return true;
}

// Compares whole path parts, not characters, so /opt/app2 is not under /opt/app. A path counts as
// under itself, which lets a link point at the root.
bool is_under(const fs::path& path, const fs::path& root) {
  auto [root_end, path_end] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return root_end == root.end();
}

// Resolving link by link catches what a textual check can't (a link to "." followed by "..").
Result<> check_links(const fs::path& root) {
  // Example: with d/s linking to ".", a link d/x to "s/../.." passes the textual check, which ends
  // at the root. On disk d/s is d itself, so the two ".." climb to the folder above the root.
  std::error_code error_code;
  auto real_root = fs::canonical(root, error_code);
  if (error_code) return error("açılan paket klasörü okunamadı: " + system_error_text(error_code));
  for (fs::recursive_directory_iterator it(root, error_code), end; !error_code && it != end;
       it.increment(error_code)) {
    // The iterator doesn't descend into linked folders, so each link is judged where it lies and a
    // link cycle can't trap the walk.
    if (!it->is_symlink(error_code)) continue;
    auto real = fs::weakly_canonical(it->path(), error_code);
    if (error_code || !is_under(real, real_root))
      return error("pakette dışarıyı gösteren bir bağ var: " + it->path().lexically_relative(root).string());
  }
  if (error_code) return error("açılan paket okunamadı: " + system_error_text(error_code));
  return {};
}

}  // namespace

Result<> unpack_archive(std::span<const std::uint8_t> data, const fs::path& target_path) {
  // Entries are written under the target's real path, so no folder above them is a link.
  std::error_code error_code;
  const auto target = fs::canonical(target_path, error_code);
  if (error_code) return error("paketin açılacağı klasör bulunamadı: " + system_error_text(error_code));
  Reader reader(archive_read_new());
  Writer writer(archive_write_disk_new());
  if (!reader || !writer) return error("paket açılamadı: bellek yetmedi");
  // libarchive recognises only the formats enabled here, so another kind of archive ends in an
  // error instead of being unpacked.
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  // No owners, no set-id bits (the umask applies), never through a symbolic link. Paths are
  // checked here and then made absolute under the target, so libarchive's own absolute-path
  // refusal can't be used.
  archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                   ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                   ARCHIVE_EXTRACT_NO_OVERWRITE);
  // libarchive reads straight from the caller's bytes without copying them, so `data` has to stay
  // valid until the last entry is read.
  if (archive_read_open_memory(reader.get(), data.data(), data.size()) != ARCHIVE_OK)
    return error(std::string("paket açılamadı: ") + message_of(reader.get()));

  // `seen` holds every path met so far, folders and links included; `files` holds regular files
  // only, as the permitted targets of hard links.
  std::set<std::string> seen, files;
  for (;;) {
    archive_entry* entry = nullptr;
    int r = archive_read_next_header(reader.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    // Warnings end the unpacking too: anything but a plain success counts as a damaged package.
    if (r != ARCHIVE_OK) return error(std::string("paket okunamadı: ") + message_of(reader.get()));

    const char* name = archive_entry_pathname(entry);
    if (!name) return error("pakette adı okunamayan bir girdi var");
    auto path = split_path(name);
    if (!path) return error(std::string("pakette kurulum klasörünün dışına çıkan bir yol var: ") + name);
    if (path->empty()) continue;  // the root folder itself
    std::string relative = join(*path);
    // Comparing the rejoined form catches different spellings: "bin/app" and "./bin//app" are the
    // same path here. A folder listed twice is refused as well.
    if (!seen.insert(relative).second) return error("pakette aynı yol iki kez var: " + relative);

    if (const char* link = archive_entry_hardlink(entry)) {
      auto link_path = split_path(link);
      // The target must be a regular file that came earlier in the archive. A hard link isn't
      // added to `files`, so a link naming another hard link is refused too.
      if (!link_path || !files.contains(join(*link_path)))
        return error("pakette paketin bir dosyasını göstermeyen sabit bağ var: " + relative);
      // Must be absolute like the entry's own path; a relative target would be looked up from the
      // process's working directory.
      archive_entry_set_hardlink(entry, (target / join(*link_path)).c_str());
    } else {
      switch (archive_entry_filetype(entry)) {
        case AE_IFREG:
          files.insert(relative);
          break;
        case AE_IFDIR:
          break;
        case AE_IFLNK: {
          const char* link_target = archive_entry_symlink(entry);
          // The link text is only checked and is written unchanged, so relative links still work
          // after the tree is renamed into its final place.
          if (!link_target || !link_stays_inside(*path, link_target))
            return error("pakette dışarıyı gösteren bir bağ var: " + relative);
          break;
        }
        default:
          return error("pakette desteklenmeyen türde bir girdi var (aygıt, FIFO ya da soket): " + relative);
      }
    }
    // From here on the name in the entry is the absolute one; messages keep using `relative`.
    archive_entry_set_pathname(entry, (target / relative).c_str());

    if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
      return error("paket yazılamadı: " + relative + ": " + message_of(writer.get()));
    // Folders, links and empty files carry no data and go straight to finishing the entry.
    if (archive_entry_size(entry) > 0) {
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      for (;;) {
        // The block belongs to the reader and is valid only until the next read, so it is written
        // at once. Passing the offset on keeps the gaps of a sparse file.
        r = archive_read_data_block(reader.get(), &block, &size, &offset);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK) return error(std::string("paket okunamadı: ") + message_of(reader.get()));
        if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
          return error("paket yazılamadı: " + relative + ": " + message_of(writer.get()));
      }
    }
    // Finishing each entry here ties a late write error to the path that caused it.
    if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
      return error("paket yazılamadı: " + relative + ": " + message_of(writer.get()));
  }
  // libarchive puts off some folder times and permissions until the close, so it can still fail
  // and has to come before the tree is called complete.
  if (archive_write_close(writer.get()) != ARCHIVE_OK)
    return error(std::string("paket yazılamadı: ") + message_of(writer.get()));
  return check_links(target);
}

}  // namespace morvellan::platform
