/*
 * Derives a download's file name and finds an unused path for it. indirme_adi prefers the proposed
 * destination, then the address, then a fixed name. The caller must run guvenli_ad on the result
 * before bos_yol_bul joins it to the folder. Whether a path is in use is learned only through the
 * dolu_mu callback.
 */
#include "bridge/indirme_adi.hpp"

#include "platform/adres.hpp"
#include "platform/adres/utf8.hpp"

namespace morvellan {
namespace {

bool dosya_adi_mi(std::string_view ad) { return !ad.empty() && ad != "." && ad != ".."; }

std::string_view son_bilesen(std::string_view yol) {
  auto bolu = yol.rfind('/');
  return bolu == std::string_view::npos ? yol : yol.substr(bolu + 1);
}

}  // namespace

std::string dosya_adi(std::string_view yol) {
  auto ad = son_bilesen(yol);
  if (!dosya_adi_mi(ad)) return {};
  return platform::adres_ic::utf8_onar(ad);
}

std::string indirme_adi(std::string_view onerilen_hedef, std::string_view adres) {
  if (auto ad = dosya_adi(onerilen_hedef); !ad.empty()) return ad;
  if (auto cozulmus = platform::adres_coz(adres); cozulmus && !cozulmus->has_opaque_path()) {
    // The serialised path keeps the escapes as written; the query is not part of it.
    auto bolum = son_bilesen(cozulmus->pathname());
    // An address path "/a/rapor.pdf" gives "rapor.pdf", while "/a/indir" has no dot in its last
    // segment and falls through to the fixed name.
    if (dosya_adi_mi(bolum) && bolum.find('.') != std::string_view::npos) return std::string(bolum);
  }
  return std::string(kIndirmeAdi);
}

std::string guvenli_ad(std::string_view ad) {
  std::string sonuc(ad);
  // Going byte by byte cannot damage UTF-8 text, since these three ASCII characters never occur
  // inside a multi-byte sequence.
  for (char& c : sonuc)
    if (c == '/' || c == '\\' || c == ':') c = '_';
  return sonuc;
}

AdParcalari ad_parcalari(std::string_view ad) {
  if (ad.empty()) return {std::string(kIndirmeAdi), std::nullopt};
  auto nokta = ad.rfind('.');
  // A name whose last dot comes first, such as ".profile", stays whole, so a number is added after
  // it: ".profile (1)".
  if (ad == ".." || nokta == std::string_view::npos || nokta == 0) return {std::string(ad), std::nullopt};
  return {std::string(ad.substr(0, nokta)), std::string(ad.substr(nokta + 1))};
}

std::string numarali_ad(const AdParcalari& parcalar, std::string_view ek) {
  std::string ad = parcalar.govde;
  ad += " (";
  ad += ek;
  ad += ')';
  // This tests for presence, not for content, so the final dot of "rapor." survives numbering.
  if (parcalar.uzanti) {
    ad += '.';
    ad += *parcalar.uzanti;
  }
  return ad;
}

std::string yol_birlestir(std::string_view klasor, std::string_view ad) {
  std::string yol(klasor);
  if (yol.empty() || yol.back() != '/') yol += '/';
  yol += ad;
  return yol;
}

std::optional<std::string> bos_yol_bul(std::string_view klasor, std::string_view ad, const YolDoluMu& dolu_mu) {
  auto ilk = yol_birlestir(klasor, ad);
  if (!dolu_mu(ilk)) return ilk;
  // The original name is split once, so each number replaces the previous one and they do not pile
  // up.
  auto parcalar = ad_parcalari(ad);
  for (unsigned n = 1; n <= kEnBuyukNumara; ++n) {
    auto aday = yol_birlestir(klasor, numarali_ad(parcalar, std::to_string(n)));
    if (!dolu_mu(aday)) return aday;
  }
  return std::nullopt;
}

}  // namespace morvellan
