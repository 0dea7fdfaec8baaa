// The command "pencere": a further panel window on a panel address, opened from a worker.
#pragma once

#include <string_view>

#include "platform/adres.hpp"
#include "platform/kopru/cagri.hpp"

namespace morvellan {

inline constexpr std::string_view gecersiz_adres_hatasi = "Geçersiz adres";
inline constexpr std::string_view panel_disi_hatasi = "Yalnızca panel sayfaları açılabilir";

// The address a window may be opened on: an absolute URL that is a panel page.
platform::Sonuc<platform::Adres> pencere_adresi(std::string_view url);

// Starts the command on the async runtime and returns at once; the call is answered with null
// once the window exists, or with the error text.
void pencere_komutu(platform::KomutCagrisi cagri);

}  // namespace morvellan
