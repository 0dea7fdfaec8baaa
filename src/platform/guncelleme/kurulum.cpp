#include "platform/guncelleme/kurulum.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <system_error>

#include "platform/guncelleme/arsiv.hpp"

namespace morvellan::platform {
namespace {

namespace fs = std::filesystem;

std::string sistem_hatasi(int kod) { return std::error_code(kod, std::generic_category()).message(); }

std::string hazirlik_on_eki(const KurulumYeri& yer) { return "." + yer.kok.filename().string() + ".yeni-"; }

// Removes the folder on every path out unless told to keep it.
struct GeciciKlasor {
  fs::path yol;
  ~GeciciKlasor() {
    if (!yol.empty()) {
      std::error_code yok_say;
      fs::remove_all(yol, yok_say);
    }
  }
};

std::set<std::string> adlar(const fs::path& klasor) {
  std::set<std::string> sonuc;
  std::error_code hata_kodu;
  for (fs::directory_iterator it(klasor, hata_kodu), son; !hata_kodu && it != son; it.increment(hata_kodu))
    sonuc.insert(it->path().filename().string());
  return sonuc;
}

// The whole tree is swapped, so it must be ours alone: a prefix shared with other programs
// (/usr, /usr/local, ~/.local) holds names the package doesn't have, and swapping it would
// take those programs away.
Sonuc<> yalniz_bizim_mi(const KurulumYeri& yer, const fs::path& yeni) {
  for (const fs::path& alt : {fs::path(), fs::path("bin")}) {
    auto yeni_adlar = adlar(yeni / alt);
    for (const auto& ad : adlar(yer.kok / alt))
      if (!yeni_adlar.contains(ad))
        return hata("kurulum klasörü " + yer.kok.string() + " başka dosyalar da içeriyor (" + (alt / ad).string() +
                    "); güncelleme yalnızca kendi klasörüne kurulmuş uygulamayı değiştirebilir");
  }
  return {};
}

void klasoru_esitle(const fs::path& klasor) {
  int fd = open(klasor.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

}  // namespace

Sonuc<KurulumYeri> kurulum_yeri(const fs::path& calistirilabilir) {
  auto bin = calistirilabilir.parent_path();
  auto kok = bin.parent_path();
  if (!calistirilabilir.is_absolute() || bin.filename() != "bin" || kok.empty() || kok == kok.root_path())
    return hata("kurulum yeri bulunamadı: " + calistirilabilir.string() + " bir kurulum klasörünün bin/ klasöründe değil");
  return KurulumYeri{kok, calistirilabilir};
}

Sonuc<KurulumYeri> kurulum_yeri_bul() {
  std::error_code hata_kodu;
  auto yol = fs::read_symlink("/proc/self/exe", hata_kodu);
  if (hata_kodu) return hata("çalışan programın yeri okunamadı: " + hata_kodu.message());
  return kurulum_yeri(yol);
}

fs::path eski_kurulum_yolu(const KurulumYeri& yer) {
  return yer.kok.parent_path() / (yer.kok.filename().string() + ".eski");
}

Sonuc<> paketi_kur(std::span<const std::uint8_t> paket, const KurulumYeri& yer) {
  const auto ust = yer.kok.parent_path();
  struct stat kok_bilgisi;
  if (stat(yer.kok.c_str(), &kok_bilgisi) != 0 || !S_ISDIR(kok_bilgisi.st_mode))
    return hata("kurulum klasörü bulunamadı: " + yer.kok.string());
  if (access(yer.kok.c_str(), W_OK) != 0 || access(ust.c_str(), W_OK | X_OK) != 0)
    return hata("kurulum klasörüne yazma izni yok (" + yer.kok.string() +
                "); uygulama bir sistem paketiyle kurulduysa paket yöneticisiyle güncelleyin");

  // Unpacked beside the install, on the same file system, so that the swap is a rename.
  std::string sablon = (ust / (hazirlik_on_eki(yer) + "XXXXXX")).string();
  if (!mkdtemp(sablon.data())) return hata("paket açılacak klasör oluşturulamadı: " + sistem_hatasi(errno));
  GeciciKlasor hazirlik{sablon};

  if (auto r = arsiv_ac(paket, hazirlik.yol); !r) return r;
  auto yeni_calistirilabilir = hazirlik.yol / "bin" / yer.calistirilabilir.filename();
  struct stat bilgi;
  if (lstat(yeni_calistirilabilir.c_str(), &bilgi) != 0 || !S_ISREG(bilgi.st_mode) || !(bilgi.st_mode & S_IXUSR))
    return hata("pakette çalıştırılabilir bin/" + yer.calistirilabilir.filename().string() + " yok");
  if (auto r = yalniz_bizim_mi(yer, hazirlik.yol); !r) return r;
  chmod(hazirlik.yol.c_str(), kok_bilgisi.st_mode & 07777);

  // The new tree reaches the disk before its name does.
  int fd = open(hazirlik.yol.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    syncfs(fd);
    close(fd);
  }

  const auto eski = eski_kurulum_yolu(yer);
  std::error_code hata_kodu;
  fs::remove_all(eski, hata_kodu);
  if (hata_kodu) return hata("önceki sürümün kalıntısı silinemedi (" + eski.string() + "): " + hata_kodu.message());

  if (renameat2(AT_FDCWD, hazirlik.yol.c_str(), AT_FDCWD, yer.kok.c_str(), RENAME_EXCHANGE) == 0) {
    // The old tree now lies under the unpacking name. It stays until the next start, under
    // <prefix>.eski or, if that rename fails or is interrupted, under the unpacking name.
    rename(hazirlik.yol.c_str(), eski.c_str());
    hazirlik.yol.clear();
  } else if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
    // File systems without an atomic exchange: two renames, undone if the second fails.
    if (rename(yer.kok.c_str(), eski.c_str()) != 0)
      return hata("kurulum klasörü taşınamadı: " + sistem_hatasi(errno));
    if (rename(hazirlik.yol.c_str(), yer.kok.c_str()) != 0) {
      int kod = errno;
      rename(eski.c_str(), yer.kok.c_str());
      return hata("yeni sürüm yerine konamadı: " + sistem_hatasi(kod));
    }
    hazirlik.yol.clear();
  } else {
    return hata("yeni sürüm yerine konamadı: " + sistem_hatasi(errno));
  }
  klasoru_esitle(ust);
  return {};
}

void eski_kurulumu_temizle(const KurulumYeri& yer) {
  std::error_code yok_say;
  fs::remove_all(eski_kurulum_yolu(yer), yok_say);
  const auto on_ek = hazirlik_on_eki(yer);
  for (fs::directory_iterator it(yer.kok.parent_path(), yok_say), son; !yok_say && it != son; it.increment(yok_say)) {
    if (!it->path().filename().string().starts_with(on_ek)) continue;
    std::error_code e;
    fs::remove_all(it->path(), e);
  }
}

}  // namespace morvellan::platform
