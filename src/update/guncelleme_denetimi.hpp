// The update check: one pass from "is there a newer release?" to the boxes, the install and the
// restart, over two seams (the update installer, the dialog service) that tests stand in for.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/diyalog.hpp"
#include "platform/guncelleme/surum_bildirimi.hpp"
#include "platform/hata.hpp"

namespace morvellan {

// An update client: one check, and the install of what it offered.
class GuncellemeKaynagi {
 public:
  virtual ~GuncellemeKaynagi() = default;
  virtual platform::Sonuc<std::optional<platform::Guncelleme>> denetle() = 0;
  // Downloads, verifies and installs; afterwards `yeniden_baslat` starts the new version.
  virtual platform::Sonuc<> indir_ve_kur(const platform::Guncelleme& guncelleme) = 0;
  // Does not return on success.
  virtual platform::Sonuc<> yeniden_baslat() = 0;
};

// The update installer service: hands out clients.
class GuncellemeKurucusu {
 public:
  virtual ~GuncellemeKurucusu() = default;
  virtual platform::Sonuc<std::unique_ptr<GuncellemeKaynagi>> istemci_al() = 0;
};

// The dialog service.
class Diyaloglar {
 public:
  virtual ~Diyaloglar() = default;
  virtual void goster(platform::DiyalogIstegi istek) = 0;
  // Called on the blocking-work pool; true only for the confirm button.
  virtual bool goster_ve_bekle(platform::DiyalogIstegi istek) = 0;
};

struct DenetimBilgileri {
  bool kullanici_istedi = false;   // user-requested: every outcome is reported
  std::string calisan_kisa_surum;  // "3.1"
  std::string web_sitesi_host;
};

// Runs one update check to its end. `calisiyor` is the check-running flag: a check that finds it
// taken ends at once. After a successful restart (which only a stand-in returns from) the flag
// stays taken.
void guncelleme_denetimi(GuncellemeKurucusu& kurucu, Diyaloglar& diyaloglar, const DenetimBilgileri& bilgiler,
                         std::atomic<bool>& calisiyor);

}  // namespace morvellan
