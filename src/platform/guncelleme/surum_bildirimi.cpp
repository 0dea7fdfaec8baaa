/*
 * Checks the update manifest and picks out the release for one platform. bildirim_coz goes from
 * the size limit through the JSON shape and text fields to the platform's entry, and compares
 * versions only at the end. A malformed manifest is therefore an error even when it offers nothing
 * newer, while a sound one with nothing newer is a success holding no value.
 */
#include "platform/guncelleme/surum_bildirimi.hpp"

#include <nlohmann/json.hpp>

namespace morvellan::platform {
namespace {

using Json = nlohmann::json;

// An optional text field: absent or a string, anything else is an error.
Sonuc<std::string> metin_alani(const Json& nesne, const char* ad, bool gerekli) {
  auto it = nesne.find(ad);
  // A missing optional field becomes an empty string, so callers can't tell it from one that is
  // present but empty. An explicit JSON null is not missing and fails below.
  if (it == nesne.end()) {
    if (gerekli) return hata(std::string("güncelleme bildiriminde \"") + ad + "\" yok");
    return std::string();
  }
  if (!it->is_string()) return hata(std::string("güncelleme bildiriminde \"") + ad + "\" metin değil");
  return it->get<std::string>();
}

}  // namespace

// The key follows the processor the program was built for, not the one it runs on: an i386 build
// on a 64-bit machine still gives linux-i686.
std::string_view platform_anahtari() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__i386__)
  return "linux-i686";
#elif defined(__arm__)
  return "linux-armv7";
#else
#error "unknown processor: name its platform key"
#endif
}

Sonuc<std::optional<Guncelleme>> bildirim_coz(std::string_view metin, std::string_view platform,
                                              const AnlamsalSurum& calisan) {
  if (metin.size() > bildirim_siniri) return hata("güncelleme bildirimi çok büyük");
  // With exceptions off, bad JSON comes back as a discarded value, which must be tested before kok
  // is used.
  Json kok = Json::parse(metin.begin(), metin.end(), nullptr, /*allow_exceptions=*/false);
  if (kok.is_discarded()) return hata("güncelleme bildirimi geçerli JSON değil");
  if (!kok.is_object()) return hata("güncelleme bildirimi bir JSON nesnesi değil");

  auto surum = metin_alani(kok, "version", true);
  if (!surum) return std::unexpected(surum.error());
  auto sunulan = surum_coz(*surum);
  if (!sunulan) return hata("güncelleme bildirimindeki sürüm okunamadı: " + *surum);
  auto notlar = metin_alani(kok, "notes", false);
  if (!notlar) return std::unexpected(notlar.error());
  auto tarih = metin_alani(kok, "pub_date", false);
  if (!tarih) return std::unexpected(tarih.error());

  auto platformlar = kok.find("platforms");
  if (platformlar == kok.end() || !platformlar->is_object())
    return hata("güncelleme bildiriminde \"platforms\" nesnesi yok");
  auto giris = platformlar->find(std::string(platform));
  if (giris == platformlar->end())
    return hata("güncelleme bildiriminde bu platform (" + std::string(platform) + ") için paket yok");
  if (!giris->is_object()) return hata("güncelleme bildirimindeki " + std::string(platform) + " girdisi nesne değil");
  auto adres = metin_alani(*giris, "url", true);
  if (!adres) return std::unexpected(adres.error());
  auto imza = metin_alani(*giris, "signature", true);
  if (!imza) return std::unexpected(imza.error());

  // An equal version is not an update: with 1.2.0 running, 1.2.0, 1.2.0+5 and 1.2.0-rc.1 all give
  // nothing.
  if (surum_karsilastir(*sunulan, calisan) <= 0) return std::nullopt;
  return Guncelleme{std::move(*surum), std::move(*notlar), std::move(*tarih), std::move(*adres), std::move(*imza)};
}

}  // namespace morvellan::platform
