/*
 * Turns two string arguments into a shortened desktop notification; if either is missing or not a
 * string, the command fails before anything is shown.
 */
#include "bridge/bildir.hpp"

#include "bridge/arguman.hpp"
#include "bridge/kisaltma.hpp"
#include "platform/bildirim.hpp"

namespace morvellan {

BildirimIcerigi bildirim_icerigi(std::string_view baslik, std::string_view metin) {
  BildirimIcerigi icerik{ilk_karakterler(baslik, baslik_uzunlugu), std::nullopt};
  // The command requires the key "metin" even when its text is empty; empty text leaves govde
  // unset.
  if (auto govde = ilk_karakterler(metin, metin_uzunlugu); !govde.empty()) icerik.govde = std::move(govde);
  return icerik;
}

void bildir_komutu(platform::KomutCagrisi cagri) {
  auto baslik = metin_argumani(cagri.argumanlar, cagri.ad, "baslik");
  if (!baslik) return cagri.tamamlama.hata_ver(baslik.error().mesaj);
  auto metin = metin_argumani(cagri.argumanlar, cagri.ad, "metin");
  if (!metin) return cagri.tamamlama.hata_ver(metin.error().mesaj);

  auto icerik = bildirim_icerigi(*baslik, *metin);
  platform::bildirim_goster(cagri.uygulama, icerik.baslik, icerik.govde);
  cagri.tamamlama.tamamla(nullptr);
}

}  // namespace morvellan
