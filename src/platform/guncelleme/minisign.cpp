/*
 * Reads minisign public keys and checks a package against a minisign signature file. Both kinds of
 * text go through satirlar and base64_coz, and exact line counts and decoded sizes are required
 * before bytes are picked out by offset. imza_dogrula then checks the algorithm bytes, the key id,
 * the signature over the package's BLAKE2b hash, and last the second signature, which ties the
 * trusted comment to the first. One failed step ends the check with an error.
 */
#include "platform/guncelleme/minisign.hpp"

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace morvellan::platform {
namespace {

constexpr std::string_view guvensiz_on_ek = "untrusted comment: ";
constexpr std::string_view guvenilir_on_ek = "trusted comment: ";

std::optional<std::vector<std::uint8_t>> base64_coz(std::string_view metin) {
  // Every 4 characters give 3 bytes, and the extra 3 cover a remainder: the 56 characters of a
  // 42-byte key line get a buffer of 45, cut to 42 at the end.
  std::vector<std::uint8_t> cikti(metin.size() / 4 * 3 + 3);
  std::size_t uzunluk = 0;
  const char* son = nullptr;
  if (sodium_base642bin(cikti.data(), cikti.size(), metin.data(), metin.size(), nullptr, &uzunluk,
                        &son, sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  // libsodium stops quietly at the first character it can't read.
  if (son != metin.data() + metin.size()) return std::nullopt;
  cikti.resize(uzunluk);
  return cikti;
}

// Splits into lines at "\n", dropping one "\r" before it; a final line break is optional.
std::vector<std::string_view> satirlar(std::string_view metin) {
  // The views point into metin, so its storage must outlive them. "a\n" gives one line but "a\n\n"
  // gives two, the second empty, so a blank line at the end breaks the exact counts the callers
  // ask for.
  std::vector<std::string_view> sonuc;
  while (!metin.empty()) {
    auto son = metin.find('\n');
    auto satir = metin.substr(0, son);
    if (!satir.empty() && satir.back() == '\r') satir.remove_suffix(1);
    sonuc.push_back(satir);
    if (son == std::string_view::npos) break;
    metin.remove_prefix(son + 1);
  }
  return sonuc;
}

std::string kimlik_metni(const std::uint8_t* kimlik) {
  // Shown as minisign shows key ids: the little-endian number in upper-case hex.
  std::string metin;
  char parca[3];
  // The highest byte is stored last, so printing runs from index 7 down: 01 followed by seven zero
  // bytes prints as 0000000000000001.
  for (int i = 7; i >= 0; --i) {
    std::snprintf(parca, sizeof parca, "%02X", kimlik[i]);
    metin += parca;
  }
  return metin;
}

bool sodium_hazir() {
  // The static local runs sodium_init once even when threads race here. It returns 1 if the
  // library was already initialised, which is no failure, hence >= 0.
  static const bool hazir = sodium_init() >= 0;
  return hazir;
}

}  // namespace

Sonuc<AcikAnahtar> acik_anahtar_dosyasi_coz(std::string_view dosya) {
  auto s = satirlar(dosya);
  if (s.size() != 2 || !s[0].starts_with(guvensiz_on_ek))
    return hata("güncelleme anahtarı iki satırlık bir minisign açık anahtarı değil");
  auto ham = base64_coz(s[1]);
  // The line holds 2 algorithm bytes, 8 of key id and 32 of key; the copies from offsets 2 and 10
  // rely on this size check.
  if (!ham || ham->size() != 2 + 8 + 32) return hata("güncelleme anahtarının anahtar satırı okunamadı");
  if ((*ham)[0] != 'E' || (*ham)[1] != 'd') return hata("güncelleme anahtarı Ed25519 anahtarı değil");
  AcikAnahtar anahtar;
  std::memcpy(anahtar.kimlik.data(), ham->data() + 2, 8);
  std::memcpy(anahtar.anahtar.data(), ham->data() + 10, 32);
  return anahtar;
}

// There are two layers of base64: the outer one wraps the whole file, the inner one is the file's
// second line.
Sonuc<AcikAnahtar> acik_anahtar_coz(std::string_view base64_dosya) {
  auto dosya = base64_coz(base64_dosya);
  if (!dosya) return hata("güncelleme anahtarı base64 olarak okunamadı");
  return acik_anahtar_dosyasi_coz(std::string_view(reinterpret_cast<const char*>(dosya->data()), dosya->size()));
}

Sonuc<> imza_dogrula(const AcikAnahtar& anahtar, std::string_view imza, std::span<const std::uint8_t> veri) {
  if (!sodium_hazir()) return hata("imza doğrulaması başlatılamadı");

  // The manifest may carry the signature file as it is or base64-encoded.
  std::string acik;
  // The comment prefix contains spaces and a colon, which base64 doesn't use, so the two forms
  // can't be confused.
  if (!imza.starts_with(guvensiz_on_ek)) {
    std::string_view kirpik = imza;
    while (!kirpik.empty() && (kirpik.back() == '\n' || kirpik.back() == '\r')) kirpik.remove_suffix(1);
    auto cozulen = base64_coz(kirpik);
    if (!cozulen) return hata("paket imzası okunamadı");
    acik.assign(cozulen->begin(), cozulen->end());
    // From here imza views acik, which is declared outside this block so that the lines cut from
    // it stay valid until the end.
    imza = acik;
  }

  auto s = satirlar(imza);
  if (s.size() != 4 || !s[0].starts_with(guvensiz_on_ek) || !s[2].starts_with(guvenilir_on_ek))
    return hata("paket imzası dört satırlık bir minisign imzası değil");
  auto ham = base64_coz(s[1]);
  if (!ham || ham->size() != 2 + 8 + 64) return hata("paket imzasının imza satırı okunamadı");
  auto kuresel = base64_coz(s[3]);
  if (!kuresel || kuresel->size() != 64) return hata("paket imzasının son satırı okunamadı");

  // Only prehashed signatures: the algorithm bytes are not signed, so a verifier that also
  // takes the legacy form accepts the BLAKE2b hash of any signed file as a "package".
  if ((*ham)[0] != 'E' || (*ham)[1] != 'D') return hata("paket imzası desteklenmeyen (eski) biçimde");
  // A matching id proves nothing by itself; comparing it first gives a clearer error than a failed
  // signature would.
  if (std::memcmp(ham->data() + 2, anahtar.kimlik.data(), 8) != 0)
    return hata("paket başka bir anahtarla imzalanmış (" + kimlik_metni(ham->data() + 2) + ", beklenen " +
                kimlik_metni(anahtar.kimlik.data()) + ")");
  const std::uint8_t* imza_baytlari = ham->data() + 10;

  std::uint8_t ozet[crypto_generichash_BYTES_MAX];
  crypto_generichash_state durum;
  // The signature was made over the 64-byte BLAKE2b hash without a key, so another length or a
  // keyed hash would make genuine packages fail.
  crypto_generichash_init(&durum, nullptr, 0, sizeof ozet);
  crypto_generichash_update(&durum, veri.data(), veri.size());
  crypto_generichash_final(&durum, ozet, sizeof ozet);
  if (crypto_sign_verify_detached(imza_baytlari, ozet, sizeof ozet, anahtar.anahtar.data()) != 0)
    return hata("paket imzası doğrulanamadı");

  auto aciklama = s[2].substr(guvenilir_on_ek.size());
  // The second signature covers the 64 raw signature bytes followed by the comment text, without
  // its prefix or line break.
  std::vector<std::uint8_t> kuresel_ileti(imza_baytlari, imza_baytlari + 64);
  kuresel_ileti.insert(kuresel_ileti.end(), aciklama.begin(), aciklama.end());
  if (crypto_sign_verify_detached(kuresel->data(), kuresel_ileti.data(), kuresel_ileti.size(),
                                  anahtar.anahtar.data()) != 0)
    return hata("paket imzasının güvenilir açıklaması doğrulanamadı");
  return {};
}

}  // namespace morvellan::platform
