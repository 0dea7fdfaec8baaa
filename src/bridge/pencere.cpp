#include "bridge/pencere.hpp"

#include "bridge/arguman.hpp"
#include "navigation/panel_adresi.hpp"
#include "platform/gorev_havuzu.hpp"
#include "shell/panel_penceresi.hpp"

namespace morvellan {

platform::Sonuc<platform::Adres> pencere_adresi(std::string_view url) {
  auto adres = platform::adres_coz(url);
  if (!adres) return platform::hata(std::string(gecersiz_adres_hatasi));
  if (!panel_sayfasi_mi(*adres)) return platform::hata(std::string(panel_disi_hatasi));
  return std::move(*adres);
}

void pencere_komutu(platform::KomutCagrisi cagri) {
  // The calling window is of no use to the task, and its handle is not the worker's to drop.
  cagri.pencere.reset();
  // Nothing cancels the task: the window opens also when the calling page has gone meanwhile.
  platform::GorevHavuzu::ortak().gonder([cagri = std::move(cagri)] {
    auto url = metin_argumani(cagri.argumanlar, cagri.ad, "url");
    if (!url) return cagri.tamamlama.hata_ver(url.error().mesaj);
    auto adres = pencere_adresi(*url);
    if (!adres) return cagri.tamamlama.hata_ver(adres.error().mesaj);
    auto pencere = yeni_pencere_ac(cagri.uygulama, *adres);
    if (!pencere) return cagri.tamamlama.hata_ver(pencere.error().mesaj);
    cagri.tamamlama.tamamla(nullptr);
  });
}

}  // namespace morvellan
