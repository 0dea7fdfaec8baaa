/*
 * Looks up one key in a command's JSON arguments and returns it as a string or a 32-bit number, or
 * else an error text that names the command and the key. Both readers share one lookup, so absence
 * is reported before the type is judged. Failures come back as values for the caller to pass on,
 * and nothing is kept between calls.
 */
#include "bridge/arguman.hpp"

#include <limits>

namespace morvellan {
namespace {

// The bridge's argument error names the command and the key.
std::unexpected<platform::Hata> arguman_hatasi(std::string_view komut, std::string_view anahtar,
                                               std::string_view neden) {
  return platform::hata("Command " + std::string(komut) + ": argument " + std::string(anahtar) + " " +
                        std::string(neden));
}

// The result points into argumanlar, so it is usable only while that JSON value lives unchanged.
// Arguments that are not an object count as having no keys.
const nlohmann::json* bul(const nlohmann::json& argumanlar, std::string_view anahtar) {
  if (!argumanlar.is_object()) return nullptr;
  auto it = argumanlar.find(std::string(anahtar));
  return it == argumanlar.end() ? nullptr : &*it;
}

}  // namespace

platform::Sonuc<std::string> metin_argumani(const nlohmann::json& argumanlar, std::string_view komut,
                                            std::string_view anahtar) {
  const auto* deger = bul(argumanlar, anahtar);
  if (!deger) return arguman_hatasi(komut, anahtar, "is missing");
  // A key that holds JSON null is present, so it fails here and not as missing.
  if (!deger->is_string()) return arguman_hatasi(komut, anahtar, "must be a string");
  return deger->get<std::string>();
}

platform::Sonuc<std::uint32_t> sayi_argumani(const nlohmann::json& argumanlar, std::string_view komut,
                                             std::string_view anahtar) {
  const auto* deger = bul(argumanlar, anahtar);
  if (!deger) return arguman_hatasi(komut, anahtar, "is missing");
  constexpr auto en_cok = std::numeric_limits<std::uint32_t>::max();
  // The reader keeps non-negative integers unsigned and negative ones signed; floating-point
  // numbers are neither.
  if (deger->is_number_unsigned()) {
    auto sayi = deger->get<std::uint64_t>();
    // The range is tested before the cast, which would wrap 4294967296 to 0.
    if (sayi <= en_cok) return static_cast<std::uint32_t>(sayi);
  } else if (deger->is_number_integer()) {
    auto sayi = deger->get<std::int64_t>();
    if (sayi >= 0 && static_cast<std::uint64_t>(sayi) <= en_cok) return static_cast<std::uint32_t>(sayi);
  }
  return arguman_hatasi(komut, anahtar, "must be an integer from 0 to 4294967295");
}

}  // namespace morvellan
