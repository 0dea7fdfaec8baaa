/*
 * Unpacks a gzipped tar held in memory into a folder, refusing entries that would land or point
 * outside it. arsiv_ac takes one entry at a time: its path is split and rebuilt without "." and
 * empty parts, link targets are checked as text, and only then is the entry written under the
 * target's real path. The paths already met are remembered between entries, so a hard link depends
 * on the order of the archive. Once everything is on disk, a second pass resolves the symbolic
 * links through the file system.
 */
#include "platform/guncelleme/arsiv.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/gnesne.hpp"

namespace morvellan::platform {
namespace {

namespace fs = std::filesystem;
using Okuyucu = Tutamak<archive, archive_read_free>;
using Yazici = Tutamak<archive, archive_write_free>;

// Splits an archive path into its parts; "." and empty parts vanish. Nothing for an absolute
// path or one with "..".
std::optional<std::vector<std::string>> parcalar(std::string_view yol) {
  // The loop below cuts at each slash: "./usr//bin/" gives "usr" and "bin". A ".." is refused even
  // where it would stay inside, as in "a/../b". The root itself ("." or "./") gives an empty list,
  // which is not an error.
  if (yol.starts_with('/')) return std::nullopt;
  std::vector<std::string> sonuc;
  while (!yol.empty()) {
    auto bolu = yol.find('/');
    auto parca = yol.substr(0, bolu);
    if (parca == "..") return std::nullopt;
    if (!parca.empty() && parca != ".") sonuc.emplace_back(parca);
    if (bolu == std::string_view::npos) break;
    yol.remove_prefix(bolu + 1);
  }
  return sonuc;
}

// Gives each path a single spelling, so arsiv_ac can compare paths as plain text in its sets.
std::string birlestir(const std::vector<std::string>& p) {
  std::string s;
  for (const auto& parca : p) s += (s.empty() ? "" : "/") + parca;
  return s;
}

// A relative link target read from the link's own folder must stay inside the root.
bool bag_icerde_mi(const std::vector<std::string>& bag_yolu, std::string_view hedef) {
  if (hedef.empty() || hedef.starts_with('/')) return false;
  // The stack starts as the link's folder, without the link's own name, so bag_yolu needs at least
  // one part. For the link "lib/a/x" it holds lib and a: the target "../../b" pops both and ends
  // at "b", while "../../../b" finds the stack empty and is refused.
  std::vector<std::string> yigin(bag_yolu.begin(), bag_yolu.end() - 1);
  while (!hedef.empty()) {
    auto bolu = hedef.find('/');
    auto parca = hedef.substr(0, bolu);
    if (parca == "..") {
      if (yigin.empty()) return false;
      yigin.pop_back();
    } else if (!parca.empty() && parca != ".") {
      yigin.emplace_back(parca);
    }
    if (bolu == std::string_view::npos) break;
    hedef.remove_prefix(bolu + 1);
  }
  return true;
}

// Compares whole path parts, not characters, so "/k/paket2" is not under "/k/paket". The root
// counts as under itself. Both paths must be resolved beforehand, as ".." is not worked out here.
bool altinda_mi(const fs::path& yol, const fs::path& kok) {
  auto [k, y] = std::mismatch(kok.begin(), kok.end(), yol.begin(), yol.end());
  return k == kok.end();
}

// Resolving link by link catches what a textual check can't (a link to "." followed by "..").
Sonuc<> baglari_denetle(const fs::path& kok) {
  std::error_code hata_kodu;
  auto gercek_kok = fs::canonical(kok, hata_kodu);
  if (hata_kodu) return hata("açılan paket klasörü okunamadı: " + hata_kodu.message());
  // The iterator doesn't descend through links to folders, so the walk itself stays in the tree.
  for (fs::recursive_directory_iterator it(kok, hata_kodu), son; !hata_kodu && it != son; it.increment(hata_kodu)) {
    if (!it->is_symlink(hata_kodu)) continue;
    // The weak form accepts a target that doesn't exist: a dangling link passes as long as the
    // place it names is inside the root.
    auto gercek = fs::weakly_canonical(it->path(), hata_kodu);
    if (hata_kodu || !altinda_mi(gercek, gercek_kok))
      return hata("pakette dışarıyı gösteren bir bağ var: " + it->path().lexically_relative(kok).string());
  }
  if (hata_kodu) return hata("açılan paket okunamadı: " + hata_kodu.message());
  return {};
}

}  // namespace

Sonuc<> arsiv_ac(std::span<const std::uint8_t> veri, const fs::path& hedef_yolu) {
  // Entries are written under the target's real path, so no folder above them is a link.
  std::error_code hata_kodu;
  const auto hedef = fs::canonical(hedef_yolu, hata_kodu);
  if (hata_kodu) return hata("paketin açılacağı klasör bulunamadı: " + hata_kodu.message());
  Okuyucu okuyucu(archive_read_new());
  Yazici yazici(archive_write_disk_new());
  if (!okuyucu || !yazici) return hata("paket açılamadı: bellek yetmedi");
  archive_read_support_filter_gzip(okuyucu.get());
  archive_read_support_format_tar(okuyucu.get());
  // No owners, no set-id bits (the umask applies), never through a symbolic link. Paths are
  // checked here and then made absolute under the target, so libarchive's own absolute-path
  // refusal can't be used.
  archive_write_disk_set_options(yazici.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                   ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_NO_OVERWRITE);
  // libarchive reads straight from the caller's bytes without copying them, so `veri` must stay
  // unchanged until the last entry is read.
  if (archive_read_open_memory(okuyucu.get(), veri.data(), veri.size()) != ARCHIVE_OK)
    return hata(std::string("paket açılamadı: ") + archive_error_string(okuyucu.get()));

  // `gorulen` holds every accepted path, `dosyalar` only the regular files, which are what a hard
  // link may name.
  std::set<std::string> gorulen, dosyalar;
  for (;;) {
    archive_entry* giris = nullptr;
    int r = archive_read_next_header(okuyucu.get(), &giris);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK) return hata(std::string("paket okunamadı: ") + archive_error_string(okuyucu.get()));

    const char* ad = archive_entry_pathname(giris);
    if (!ad) return hata("pakette adı okunamayan bir girdi var");
    auto yol = parcalar(ad);
    if (!yol) return hata(std::string("pakette kurulum klasörünün dışına çıkan bir yol var: ") + ad);
    // Skipping it also guarantees bag_icerde_mi a path with at least one part.
    if (yol->empty()) continue;  // the root folder itself
    std::string goreli = birlestir(*yol);
    // Compared after the rebuild, so "a/b" and "./a//b" count as the same path.
    if (!gorulen.insert(goreli).second) return hata("pakette aynı yol iki kez var: " + goreli);

    if (const char* bag = archive_entry_hardlink(giris)) {
      auto bag_yolu = parcalar(bag);
      // A tar names a hard link's target from the archive's root, not from the link's folder,
      // hence the same split as for entry paths. Hard links are not added to `dosyalar`
      // themselves, so a link to another hard link is refused too.
      if (!bag_yolu || !dosyalar.contains(birlestir(*bag_yolu)))
        return hata("pakette paketin bir dosyasını göstermeyen sabit bağ var: " + goreli);
      // The target must become absolute just like the entry's path, or it would be looked up from
      // the process's working folder.
      archive_entry_set_hardlink(giris, (hedef / birlestir(*bag_yolu)).c_str());
    } else {
      switch (archive_entry_filetype(giris)) {
        case AE_IFREG:
          dosyalar.insert(goreli);
          break;
        case AE_IFDIR:
          break;
        case AE_IFLNK: {
          const char* bag_hedefi = archive_entry_symlink(giris);
          if (!bag_hedefi || !bag_icerde_mi(*yol, bag_hedefi))
            return hata("pakette dışarıyı gösteren bir bağ var: " + goreli);
          break;
        }
        default:
          return hata("pakette desteklenmeyen türde bir girdi var (aygıt, FIFO ya da soket): " + goreli);
      }
    }
    archive_entry_set_pathname(giris, (hedef / goreli).c_str());

    if (archive_write_header(yazici.get(), giris) != ARCHIVE_OK)
      return hata("paket yazılamadı: " + goreli + ": " + archive_error_string(yazici.get()));
    if (archive_entry_size(giris) > 0) {
      const void* blok = nullptr;
      size_t boyut = 0;
      la_int64_t konum = 0;
      for (;;) {
        r = archive_read_data_block(okuyucu.get(), &blok, &boyut, &konum);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK) return hata(std::string("paket okunamadı: ") + archive_error_string(okuyucu.get()));
        // Each block is written at its own offset, so the gaps of a sparse file keep their place.
        if (archive_write_data_block(yazici.get(), blok, boyut, konum) != ARCHIVE_OK)
          return hata("paket yazılamadı: " + goreli + ": " + archive_error_string(yazici.get()));
      }
    }
    if (archive_write_finish_entry(yazici.get()) != ARCHIVE_OK)
      return hata("paket yazılamadı: " + goreli + ": " + archive_error_string(yazici.get()));
  }
  // The writer sets folder times only on closing, after the files inside are written. Closing
  // explicitly lets a failure there be reported.
  if (archive_write_close(yazici.get()) != ARCHIVE_OK)
    return hata(std::string("paket yazılamadı: ") + archive_error_string(yazici.get()));
  // This has to wait for the last entry: a link's target may pass through another link that comes
  // later in the archive.
  return baglari_denetle(hedef);
}

}  // namespace morvellan::platform
