// Minisign verification with libsodium: prehashed Ed25519 signatures and their trusted comment.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/hata.hpp"

namespace morvellan::platform {

struct AcikAnahtar {
  std::array<std::uint8_t, 8> kimlik;    // key id, as stored (little-endian)
  std::array<std::uint8_t, 32> anahtar;  // Ed25519 public key
};

// The public key as the configuration holds it: base64 of the two-line public-key file.
Sonuc<AcikAnahtar> acik_anahtar_coz(std::string_view base64_dosya);
// The two-line public-key file itself ("untrusted comment: …" then the key line).
Sonuc<AcikAnahtar> acik_anahtar_dosyasi_coz(std::string_view dosya);

// Verifies `veri` against a signature file (the four-line .minisig text, or base64 of it).
// Only prehashed ("ED") signatures are taken, and the global signature over the signature and
// the trusted comment must verify too. Any doubt is an error.
Sonuc<> imza_dogrula(const AcikAnahtar& anahtar, std::string_view imza, std::span<const std::uint8_t> veri);

}  // namespace morvellan::platform
