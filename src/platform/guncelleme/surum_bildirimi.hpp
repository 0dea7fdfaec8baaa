// The update manifest: a JSON release description, read into the release it offers (if any).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/guncelleme/surum.hpp"
#include "platform/hata.hpp"

namespace morvellan::platform {

// A release the update server offers for this platform.
struct Guncelleme {
  std::string surum;  // as the manifest writes it
  std::string notlar;
  std::string tarih;
  std::string adres;  // where the package lies
  std::string imza;   // the package's minisign signature
};

inline constexpr std::size_t bildirim_siniri = 64 * 1024;

// This build's key in "platforms", e.g. "linux-x86_64".
std::string_view platform_anahtari();

// Reads the manifest. Nothing when it offers no version greater than `calisan`; an error when
// it can't be read, is too large, or has no usable entry for `platform`.
Sonuc<std::optional<Guncelleme>> bildirim_coz(std::string_view metin, std::string_view platform,
                                              const AnlamsalSurum& calisan);

}  // namespace morvellan::platform
