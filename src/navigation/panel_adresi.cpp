/*
 * Sorts parsed addresses by scheme and by the compiled-in hosts, without side effects.
 * gezinme_suzgeci acts on the verdict of gezinme_karari, and disari_acilacak_adres then checks the
 * scheme once more before the desktop gets anything.
 */
#include "navigation/panel_adresi.hpp"

#include <array>

#include "yapilandirma_kaydi.hpp"

namespace morvellan {

bool panel_sayfasi_mi(const platform::Adres& adres) {
  return adres.scheme() == "https" && adres.has_host() && adres.hostname() == kayit::panel_host;
}

bool acilabilir_sema_mi(std::string_view sema) {
  constexpr std::array<std::string_view, 5> acilabilir{"http", "https", "mailto", "tel", "sms"};
  for (std::string_view s : acilabilir) {
    if (sema == s) return true;
  }
  return false;
}

std::optional<std::string> disari_acilacak_adres(std::string_view metin) {
  const auto adres = platform::adres_coz(metin);
  if (!adres || !acilabilir_sema_mi(adres->scheme())) return std::nullopt;
  return std::string(adres->href());
}

GezinmeSonucu gezinme_karari(const platform::Adres& hedef) {
  const bool yerel_varlik = hedef.has_host() && hedef.hostname() == kayit::yerel_varlik_host;
  // Other schemes pass whatever their host, so only http and https addresses can be cancelled.
  if (hedef.scheme() != "http" && hedef.scheme() != "https") return GezinmeSonucu::izin;
  if (yerel_varlik || panel_sayfasi_mi(hedef)) return GezinmeSonucu::izin;
  return GezinmeSonucu::iptal_ve_disarida_ac;
}

}  // namespace morvellan
