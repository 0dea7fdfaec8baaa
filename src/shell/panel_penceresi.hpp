// Panel windows: the one window-creation operation, the window counter, the new-window operation.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/adres.hpp"
#include "platform/uygulama.hpp"

namespace morvellan {

inline constexpr int kPencereGenisligi = 1320;
inline constexpr int kPencereYuksekligi = 840;
inline constexpr int kEnAzGenislik = 900;
inline constexpr int kEnAzYukseklik = 600;

// Builds a panel window with the fixed settings, its navigation filter and download handler.
// Callable from the UI thread or a worker; the window is always built on the UI thread.
platform::Sonuc<platform::Pencere> panel_penceresi_olustur(platform::Uygulama uygulama, std::string etiket,
                                                           std::string adres);

// "p-" + the next number of the window counter; a number is used up even when creation fails.
std::string sonraki_pencere_etiketi();

// Opens a further panel window on an already validated absolute URL.
platform::Sonuc<platform::Pencere> yeni_pencere_ac(platform::Uygulama uygulama, const platform::Adres& adres);

}  // namespace morvellan
