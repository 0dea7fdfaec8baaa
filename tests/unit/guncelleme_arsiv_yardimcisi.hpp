// Builds .tar.gz archives in memory for the updater's tests, entries exactly as given.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace morvellan::test {

enum class GirdiTuru { dosya, klasor, sembolik_bag, sabit_bag, karakter_aygiti, fifo };

// An aggregate, so a table row may leave out trailing members: {"a/", klasor} has empty icerik.
// Devices and fifos don't use icerik at all.
struct Girdi {
  std::string yol;
  GirdiTuru tur = GirdiTuru::dosya;
  std::string icerik;  // file contents, or the link target
  unsigned izin = 0644;
};

inline std::string arsiv_yap(const std::vector<Girdi>& girdiler) {
  std::string cikti;
  archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  archive_write_add_filter_gzip(a);
  archive_write_set_bytes_in_last_block(a, 1);  // no zero padding: truncation cuts real data
  // The callback appends each compressed block to cikti through the veri pointer; returning n
  // tells libarchive the whole block was taken.
  archive_write_open2(
      a, &cikti, nullptr,
      [](archive*, void* veri, const void* tampon, size_t n) -> la_ssize_t {
        static_cast<std::string*>(veri)->append(static_cast<const char*>(tampon), n);
        return static_cast<la_ssize_t>(n);
      },
      nullptr, nullptr);
  for (const auto& g : girdiler) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, g.yol.c_str());
    archive_entry_set_perm(e, g.izin);
    switch (g.tur) {
      case GirdiTuru::dosya:
        archive_entry_set_filetype(e, AE_IFREG);
        // The size goes into the tar header, so it has to be set before archive_write_header.
        archive_entry_set_size(e, static_cast<la_int64_t>(g.icerik.size()));
        break;
      case GirdiTuru::klasor:
        archive_entry_set_filetype(e, AE_IFDIR);
        // Overrides izin, whose 0644 default would give a folder that can't be entered.
        archive_entry_set_perm(e, 0755);
        break;
      case GirdiTuru::sembolik_bag:
        archive_entry_set_filetype(e, AE_IFLNK);
        archive_entry_set_symlink(e, g.icerik.c_str());
        break;
      case GirdiTuru::sabit_bag:
        // A hard link is a regular file entry plus a link target; it carries no body, and the data
        // write below skips it.
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_hardlink(e, g.icerik.c_str());
        break;
      case GirdiTuru::karakter_aygiti:
        archive_entry_set_filetype(e, AE_IFCHR);
        archive_entry_set_rdev(e, 0x0103);  // /dev/null's numbers
        break;
      case GirdiTuru::fifo:
        archive_entry_set_filetype(e, AE_IFIFO);
        break;
    }
    archive_write_header(a, e);
    if (g.tur == GirdiTuru::dosya && !g.icerik.empty()) archive_write_data(a, g.icerik.data(), g.icerik.size());
    archive_entry_free(e);
  }
  // Closing flushes the compressor's last bytes into cikti, so it must come before the return.
  archive_write_close(a);
  archive_write_free(a);
  return cikti;
}

// A view without a copy: the string must outlive the span. Passing a temporary within one call
// expression is fine, keeping the span afterwards is not.
inline std::span<const std::uint8_t> baytlar(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace morvellan::test
