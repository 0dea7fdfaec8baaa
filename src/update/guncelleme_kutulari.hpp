// The message boxes of the update check and the short version shown in them.
#pragma once

#include <string>
#include <string_view>

#include "platform/diyalog.hpp"

namespace morvellan {

// At most the first two dot-separated parts: "3.2.0" → "3.2", "3.2.0-beta.1" → "3.2", "4" → "4".
std::string kisa_surum(std::string_view surum);

inline constexpr std::string_view guncelle_dugmesi = "Güncelle";
inline constexpr std::string_view sonra_dugmesi = "Sonra";

platform::DiyalogIstegi onay_kutusu(std::string_view sunulan_surum);
platform::DiyalogIstegi guncel_kutusu(std::string_view calisan_kisa_surum);
platform::DiyalogIstegi denetim_hatasi_kutusu(std::string_view hata_metni);
platform::DiyalogIstegi kurulum_hatasi_kutusu(std::string_view hata_metni, std::string_view web_sitesi_host);

}  // namespace morvellan
