/*
 * Checks the window first and the count second, either failure ending the call with its error,
 * then reduces the count to on or off: 1 and 5 look alike.
 */
#include "bridge/rozet.hpp"

#include "bridge/arguman.hpp"
#include "bridge/gorev_cubugu_rozeti.hpp"

namespace morvellan {

void rozet_komutu(platform::KomutCagrisi cagri) {
  if (!cagri.pencere) return cagri.tamamlama.hata_ver(std::string(pencere_yok_hatasi));
  auto sayi = sayi_argumani(cagri.argumanlar, cagri.ad, "sayi");
  if (!sayi) return cagri.tamamlama.hata_ver(sayi.error().mesaj);
  rozeti_ayarla(*cagri.pencere, *sayi != 0);
  cagri.tamamlama.tamamla(nullptr);
}

}  // namespace morvellan
