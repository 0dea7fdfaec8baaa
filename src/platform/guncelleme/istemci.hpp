// The update installer: asks the update endpoint for a newer release, downloads its package,
// verifies the minisign signature and installs it.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/guncelleme/https.hpp"
#include "platform/guncelleme/kurulum.hpp"
#include "platform/guncelleme/minisign.hpp"
#include "platform/guncelleme/surum.hpp"
#include "platform/guncelleme/surum_bildirimi.hpp"
#include "platform/hata.hpp"

namespace morvellan::platform {

inline constexpr std::size_t paket_siniri = 256u * 1024 * 1024;

struct GuncellemeAyarlari {
  std::string adres;         // the manifest endpoint (https)
  std::string acik_anahtar;  // base64 of the two-line minisign public-key file
  std::string calisan_surum;
  HttpsGuveni guven;
  // Where to install; nothing means the tree this process runs from.
  std::optional<KurulumYeri> kurulum_yeri;
  std::chrono::seconds bildirim_suresi{60};
  std::chrono::seconds paket_suresi{30 * 60};
};

class GuncellemeIstemcisi {
 public:
  // Fails on settings it can't use (a bad key or version): then no check can run, and
  // verification is never skipped.
  static Sonuc<GuncellemeIstemcisi> olustur(GuncellemeAyarlari ayarlar);

  // Nothing when the server offers no newer release (also for HTTP 204).
  Sonuc<std::optional<Guncelleme>> denetle() const;

  // Downloads the package, verifies exactly these bytes, then installs them. Returns the
  // executable to start in place of this process.
  Sonuc<std::filesystem::path> indir_ve_kur(const Guncelleme& guncelleme,
                                            std::function<void(std::size_t)> parca_geldi = {},
                                            std::function<void()> indirme_bitti = {}) const;

 private:
  GuncellemeIstemcisi(GuncellemeAyarlari ayarlar, AcikAnahtar anahtar, AnlamsalSurum surum)
      : ayarlar_(std::move(ayarlar)), anahtar_(anahtar), surum_(std::move(surum)) {}
  GuncellemeAyarlari ayarlar_;
  AcikAnahtar anahtar_;
  AnlamsalSurum surum_;
};

}  // namespace morvellan::platform
