// The effects of the panel address policy: handing addresses to the desktop. The decisions they
// carry out are in panel_adresi.cpp, which the web-process guard links without these.
#include "navigation/panel_adresi.hpp"
#include "platform/acici.hpp"

namespace morvellan {

void disarida_ac(std::string_view metin) {
  if (auto adres = disari_acilacak_adres(metin)) platform::varsayilan_uygulamayla_ac(*adres);
}

platform::GezinmeKarari gezinme_suzgeci(const platform::Adres& hedef) {
  if (gezinme_karari(hedef) == GezinmeSonucu::izin) return platform::GezinmeKarari::izin;
  disarida_ac(hedef.href());
  return platform::GezinmeKarari::iptal;
}

}  // namespace morvellan
