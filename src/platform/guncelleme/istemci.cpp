/*
 * Drives an update in two calls: denetle fetches the manifest and returns a release only if it
 * outranks the running version, and indir_ve_kur takes a release, fetches its package, checks the
 * signature and has the install tree swapped. Both need an object from olustur, which parses the
 * key and version once, so neither call has to handle a bad one. Each failure ends the call and
 * comes back as a Sonuc error.
 */
#include "platform/guncelleme/istemci.hpp"

#include <span>

namespace morvellan::platform {

Sonuc<GuncellemeIstemcisi> GuncellemeIstemcisi::olustur(GuncellemeAyarlari ayarlar) {
  auto anahtar = acik_anahtar_coz(ayarlar.acik_anahtar);
  if (!anahtar) return std::unexpected(anahtar.error());
  auto surum = surum_coz(ayarlar.calisan_surum);
  if (!surum) return hata("çalışan sürüm okunamadı: " + ayarlar.calisan_surum);
  if (!ayarlar.adres.starts_with("https://")) return hata("güncelleme adresi https değil: " + ayarlar.adres);
  // Moved only here, because the error messages above still read the settings.
  return GuncellemeIstemcisi(std::move(ayarlar), *anahtar, std::move(*surum));
}

Sonuc<std::optional<Guncelleme>> GuncellemeIstemcisi::denetle() const {
  auto yanit = https_getir({ayarlar_.adres, bildirim_siniri, ayarlar_.bildirim_suresi, {}}, ayarlar_.guven);
  if (!yanit) return std::unexpected(yanit.error());
  // A 204 has no body, and bildirim_coz would refuse the empty text as invalid JSON.
  if (yanit->durum == 204) return std::nullopt;
  if (yanit->durum < 200 || yanit->durum > 299)
    return hata("güncelleme sunucusu HTTP " + std::to_string(yanit->durum) + " ile yanıt verdi");
  return bildirim_coz(yanit->govde, platform_anahtari(), surum_);
}

Sonuc<std::filesystem::path> GuncellemeIstemcisi::indir_ve_kur(const Guncelleme& guncelleme,
                                                               std::function<void(std::size_t)> parca_geldi,
                                                               std::function<void()> indirme_bitti) const {
  // A tree we can't replace is known before anything is downloaded.
  auto yer = ayarlar_.kurulum_yeri ? Sonuc<KurulumYeri>(*ayarlar_.kurulum_yeri) : kurulum_yeri_bul();
  if (!yer) return std::unexpected(yer.error());

  auto yanit = https_getir({guncelleme.adres, paket_siniri, ayarlar_.paket_suresi, std::move(parca_geldi)},
                           ayarlar_.guven);
  if (!yanit) return std::unexpected(yanit.error());
  if (yanit->durum < 200 || yanit->durum > 299)
    return hata("paket indirilemedi: sunucu HTTP " + std::to_string(yanit->durum) + " ile yanıt verdi");
  // Marks the end of the transfer only; the signature check below can still refuse the package.
  if (indirme_bitti) indirme_bitti();

  // The bytes verified are the bytes unpacked: nothing is read again from anywhere.
  std::span<const std::uint8_t> paket(reinterpret_cast<const std::uint8_t*>(yanit->govde.data()), yanit->govde.size());
  if (auto r = imza_dogrula(anahtar_, guncelleme.imza, paket); !r) return std::unexpected(r.error());
  if (auto r = paketi_kur(paket, *yer); !r) return std::unexpected(r.error());
  // The path is the same as before the swap but now names the new tree's file.
  return yer->calistirilabilir;
}

}  // namespace morvellan::platform
