/*
 * Picks the destination of each requested download and shows a notification when one succeeds.
 * indirme_isleyicisini_bagla builds one constant handler over the real system and puts it behind
 * both window callbacks. Every system access of the handler goes through the functions in
 * IndirmeOrtami, and no state links a request to its completion.
 */
#include "bridge/indirme_isleyicisi.hpp"

#include <cstdio>
#include <ctime>
#include <memory>
#include <random>

#include "platform/bildirim.hpp"
#include "platform/indirme_yeri.hpp"

namespace morvellan {

std::string zaman_ve_rastgele_ek() {
  std::time_t simdi = std::time(nullptr);
  std::tm yerel{};
  localtime_r(&simdi, &yerel);
  char zaman[32];
  std::strftime(zaman, sizeof zaman, "%Y%m%d-%H%M%S", &yerel);
  std::random_device kaynak;
  char ek[48];
  // The time takes 15 characters, the hyphen one and the padded hex number eight, which makes 24
  // plus the terminator.
  std::snprintf(ek, sizeof ek, "%s-%08x", zaman, static_cast<unsigned>(kaynak()));
  return ek;
}

IndirmeOrtami gercek_indirme_ortami(platform::Uygulama uygulama) {
  return IndirmeOrtami{
      .indirilenler_klasoru = [] { return platform::indirilenler_klasoru(); },
      .dolu_mu = [](const std::string& yol) { return platform::yolda_bir_sey_var_mi(yol); },
      .benzersiz_ek = zaman_ve_rastgele_ek,
      .bildir =
          [uygulama = std::move(uygulama)](const std::string& baslik, const std::string& govde) {
            platform::bildirim_goster(uygulama, baslik, govde);
          },
  };
}

std::optional<std::string> IndirmeIsleyicisi::istendi(const platform::IndirmeIstegi& istek) const {
  auto ad = indirme_adi(istek.onerilen_hedef, istek.adres);
  auto klasor = ortam_.indirilenler_klasoru();
  if (!klasor) return std::nullopt;
  // The separators are replaced before the search, because bos_yol_bul joins the name to the
  // folder unchanged.
  ad = guvenli_ad(ad);
  // If "rapor.pdf" and its numbers 1 to 999 are all taken, the line below puts the mark where the
  // number would be, before ".pdf".
  if (auto yol = bos_yol_bul(*klasor, ad, ortam_.dolu_mu)) return yol;
  // Every numbered name is taken; a marked name replaces nothing either.
  return yol_birlestir(*klasor, numarali_ad(ad_parcalari(ad), ortam_.benzersiz_ek()));
}

void IndirmeIsleyicisi::bitti(const platform::IndirmeSonucu& sonuc) const {
  if (!sonuc.basarili) return;
  auto ad = sonuc.yol ? dosya_adi(*sonuc.yol) : std::string();
  // This covers both a result without a path and a path that names no file.
  if (ad.empty()) ad = kAdsizDosya;
  ortam_.bildir(std::string(kIndirmeBildirimBasligi), ad + std::string(kIndirmeBildirimEki));
}

void indirme_isleyicisini_bagla(platform::PencereIsleyicileri& isleyiciler, platform::Uygulama uygulama) {
  // The two callbacks share ownership, so the handler lasts as long as either of them does.
  auto isleyici = std::make_shared<const IndirmeIsleyicisi>(gercek_indirme_ortami(std::move(uygulama)));
  isleyiciler.indirme_istendi = [isleyici](const platform::IndirmeIstegi& istek) { return isleyici->istendi(istek); };
  isleyiciler.indirme_bitti = [isleyici](const platform::IndirmeSonucu& sonuc) { isleyici->bitti(sonuc); };
}

}  // namespace morvellan
