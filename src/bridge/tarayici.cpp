/*
 * Reads one text argument and passes it to disarida_ac; null is then answered, whatever comes of
 * the opening.
 */
#include "bridge/tarayici.hpp"

#include "bridge/arguman.hpp"
#include "navigation/panel_adresi.hpp"

namespace morvellan {

void tarayici_komutu(platform::KomutCagrisi cagri) {
  auto url = metin_argumani(cagri.argumanlar, cagri.ad, "url");
  if (!url) return cagri.tamamlama.hata_ver(url.error().mesaj);
  disarida_ac(*url);
  cagri.tamamlama.tamamla(nullptr);
}

}  // namespace morvellan
