// Builds .tar.gz archives in memory for the updater's tests, entries exactly as given.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace morvellan::test {

// Packs a list of entry descriptions into a gzip-compressed pax tar held in a string, so a test
// can produce links, devices or odd paths without touching the disk. libarchive hands its
// compressed output to a callback that appends to the string, and the string is complete only once
// the archive is closed. A second helper views that string as bytes without copying it.
enum class EntryKind { file, dir_path, symlink, hardlink, char_device, fifo };

struct Entry {
  std::string path;
  EntryKind kind = EntryKind::file;
  std::string content;  // file contents, or the link target
  unsigned mode = 0644;
};

inline std::string make_archive(const std::vector<Entry>& entries) {
  std::string output;
  archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  archive_write_add_filter_gzip(a);
  archive_write_set_bytes_in_last_block(a, 1);  // no zero padding: truncation cuts real data
  archive_write_open2(
      a, &output, nullptr,
      [](archive*, void* data, const void* buf, size_t n) -> la_ssize_t {
        // The data pointer is the output string passed to archive_write_open2. Returning n tells
        // libarchive that the whole block was taken.
        static_cast<std::string*>(data)->append(static_cast<const char*>(buf), n);
        return static_cast<la_ssize_t>(n);
      },
      nullptr, nullptr);
  for (const auto& g : entries) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, g.path.c_str());
    archive_entry_set_perm(e, g.mode);
    switch (g.kind) {
      case EntryKind::file:
        archive_entry_set_filetype(e, AE_IFREG);
        // The tar header carries the size, so it has to be set before the header is written.
        archive_entry_set_size(e, static_cast<la_int64_t>(g.content.size()));
        break;
      case EntryKind::dir_path:
        archive_entry_set_filetype(e, AE_IFDIR);
        // Replaces the entry's own mode, so a directory is 0755 whatever mode says.
        archive_entry_set_perm(e, 0755);
        break;
      case EntryKind::symlink:
        archive_entry_set_filetype(e, AE_IFLNK);
        archive_entry_set_symlink(e, g.content.c_str());
        break;
      case EntryKind::hardlink:
        // A hard link is a regular file entry with a link target. It sets no size and gets no data
        // below.
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_hardlink(e, g.content.c_str());
        break;
      case EntryKind::char_device:
        archive_entry_set_filetype(e, AE_IFCHR);
        archive_entry_set_rdev(e, 0x0103);  // /dev/null's numbers
        break;
      case EntryKind::fifo:
        archive_entry_set_filetype(e, AE_IFIFO);
        break;
    }
    archive_write_header(a, e);
    if (g.kind == EntryKind::file && !g.content.empty())
      archive_write_data(a, g.content.data(), g.content.size());
    archive_entry_free(e);
  }
  // Closing flushes what the gzip filter still holds and appends the rest to output, so it must
  // come before the return.
  archive_write_close(a);
  archive_write_free(a);
  return output;
}

// The span points into s and owns nothing, so the string must outlive it and stay unchanged.
inline std::span<const std::uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace morvellan::test
