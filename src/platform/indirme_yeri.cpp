/*
 * Holds a download's name with an empty file while the data is written elsewhere, then renames the
 * finished file over it. `ayir` creates the placeholder and a private folder beside it, `tamamla`
 * moves the file in, and `birak` clears away what is left. The device and inode recorded by `ayir`
 * let the later steps tell the placeholder from another file that has taken its name.
 */
#include "platform/indirme_yeri.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace morvellan::platform {
namespace {

Hata sistem_hatasi(const std::string& ne, int kod) { return Hata{ne + ": " + std::strerror(kod)}; }

// "/a/b.pdf" gives "/a", "/b.pdf" gives "/" and a bare "b.pdf" gives ".", so appending "/" and a
// name works in each case.
std::string ust_klasor(const std::string& yol) {
  auto bolu = yol.rfind('/');
  if (bolu == std::string::npos) return ".";
  if (bolu == 0) return "/";
  return yol.substr(0, bolu);
}

// Empties and removes a folder this process made; it holds only files the web view wrote.
void klasoru_sil(const std::string& klasor) {
  if (DIR* d = opendir(klasor.c_str())) {
    while (dirent* g = readdir(d)) {
      if (std::strcmp(g->d_name, ".") == 0 || std::strcmp(g->d_name, "..") == 0) continue;
      unlinkat(dirfd(d), g->d_name, 0);
    }
    closedir(d);
  }
  rmdir(klasor.c_str());
}

}  // namespace

std::optional<std::string> indirilenler_klasoru() {
  const char* klasor = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (!klasor || !*klasor) return std::nullopt;
  struct stat bilgi {};
  if (stat(klasor, &bilgi) != 0 || !S_ISDIR(bilgi.st_mode)) return std::nullopt;
  return std::string(klasor);
}

bool yolda_bir_sey_var_mi(const std::string& yol) {
  struct stat bilgi {};
  return lstat(yol.c_str(), &bilgi) == 0;
}

Sonuc<IndirmeYeri> IndirmeYeri::ayir(const std::string& hedef) {
  // O_EXCL also refuses a link, even one that leads nowhere.
  int fd = open(hedef.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(sistem_hatasi(hedef, errno));
  struct stat bilgi {};
  int sonuc = fstat(fd, &bilgi);
  // Saved before `close`, which may overwrite `errno`.
  int kod = errno;
  close(fd);
  if (sonuc != 0) {
    unlink(hedef.c_str());
    return std::unexpected(sistem_hatasi(hedef, kod));
  }

  IndirmeYeri yer;
  yer.hedef_ = hedef;
  yer.aygit_ = bilgi.st_dev;
  yer.dugum_ = bilgi.st_ino;
  // From here `yer` owns the placeholder, so `birak` and the destructor delete it on an early
  // return. `klasor_` stays empty until `mkdtemp` succeeds, and `birak` then skips the folder.
  yer.bos_ = false;
  // Beside the target, so the finished file is moved in by a rename on the same file system.
  std::string sablon = ust_klasor(hedef) + "/.indiriliyor-XXXXXX";
  if (!mkdtemp(sablon.data())) {
    kod = errno;
    yer.birak();
    return std::unexpected(sistem_hatasi(sablon, kod));
  }
  yer.klasor_ = sablon;
  yer.yazilacak_ = sablon + "/indirme";
  return yer;
}

// Marking the source as empty keeps its destructor from deleting the folder and placeholder that
// now belong to the new object.
IndirmeYeri::IndirmeYeri(IndirmeYeri&& o) noexcept
    : hedef_(std::move(o.hedef_)),
      klasor_(std::move(o.klasor_)),
      yazilacak_(std::move(o.yazilacak_)),
      aygit_(o.aygit_),
      dugum_(o.dugum_),
      tamamlandi_(o.tamamlandi_),
      bos_(std::exchange(o.bos_, true)) {}

IndirmeYeri& IndirmeYeri::operator=(IndirmeYeri&& o) noexcept {
  if (this != &o) {
    // The claim held so far is released first; once its paths are overwritten nothing could find
    // it again.
    birak();
    hedef_ = std::move(o.hedef_);
    klasor_ = std::move(o.klasor_);
    yazilacak_ = std::move(o.yazilacak_);
    aygit_ = o.aygit_;
    dugum_ = o.dugum_;
    tamamlandi_ = o.tamamlandi_;
    bos_ = std::exchange(o.bos_, true);
  }
  return *this;
}

IndirmeYeri::~IndirmeYeri() { birak(); }

// The size must still be 0: the same inode with data in it means someone wrote to the placeholder,
// and it is then neither replaced nor deleted.
bool IndirmeYeri::ayirma_yerinde() const {
  struct stat bilgi {};
  return lstat(hedef_.c_str(), &bilgi) == 0 && S_ISREG(bilgi.st_mode) && bilgi.st_dev == aygit_ &&
         bilgi.st_ino == dugum_ && bilgi.st_size == 0;
}

Sonuc<> IndirmeYeri::tamamla() {
  if (bos_ || tamamlandi_) return hata("indirme yeri kullanılmış");
  struct stat bilgi {};
  if (lstat(yazilacak_.c_str(), &bilgi) != 0) return std::unexpected(sistem_hatasi(yazilacak_, errno));
  if (!S_ISREG(bilgi.st_mode)) return hata(yazilacak_ + ": düzenli bir dosya değil");
  if (!ayirma_yerinde()) return hata(hedef_ + ": ayrılan ad başka bir dosyaya geçmiş");
  if (rename(yazilacak_.c_str(), hedef_.c_str()) != 0) return std::unexpected(sistem_hatasi(hedef_, errno));
  // The name now carries the written file's inode. The flag makes `birak` keep that file, while
  // the private folder still has to be removed.
  tamamlandi_ = true;
  return {};
}

void IndirmeYeri::birak() {
  if (bos_) return;
  // Set first, so a second call, such as the destructor's after an explicit release, does nothing.
  bos_ = true;
  if (!klasor_.empty()) klasoru_sil(klasor_);
  if (!tamamlandi_ && ayirma_yerinde()) unlink(hedef_.c_str());
}

}  // namespace morvellan::platform
