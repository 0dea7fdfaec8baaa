/*
 * Delivers one answer per call through a callback that all copies share. A value, an error and the
 * end of the last copy compete for one atomic flag, and the first to set it calls the callback.
 */
#include "platform/kopru/cagri.hpp"

#include <atomic>

namespace morvellan::platform {

struct Tamamlama::Durum {
  explicit Durum(Gonderici g) : gonderici(std::move(g)) {}
  ~Durum() {
    if (!bitti.exchange(true) && gonderici) gonderici(hata(std::string(yanitsiz_bitti_hatasi)));
  }
  Durum(const Durum&) = delete;
  Durum& operator=(const Durum&) = delete;

  // `exchange` returns the old value, so of two threads answering together just one sees false.
  bool ilk_mi() { return !bitti.exchange(true); }

  Gonderici gonderici;
  std::atomic<bool> bitti{false};
};

Tamamlama::Tamamlama(Gonderici gonderici) : durum_(std::make_shared<Durum>(std::move(gonderici))) {}

void Tamamlama::tamamla(nlohmann::json deger) const {
  if (durum_->ilk_mi()) durum_->gonderici(std::move(deger));
}

void Tamamlama::hata_ver(std::string mesaj) const {
  if (durum_->ilk_mi()) durum_->gonderici(hata(std::move(mesaj)));
}

bool Tamamlama::tamamlandi() const { return durum_->bitti.load(); }

std::string komut_bulunamadi_hatasi(std::string_view komut) {
  return "Command " + std::string(komut) + " not found";
}

}  // namespace morvellan::platform
