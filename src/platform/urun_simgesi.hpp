// The product mark as the default icon of every window (_NET_WM_ICON), from embedded PNG images.
#pragma once

#include <cstdint>
#include <span>

#include "platform/gnesne.hpp"
#include "platform/hata.hpp"

typedef struct _GdkPixbuf GdkPixbuf;

namespace morvellan::platform {

class Kabuk;

// Decodes one PNG image held in memory.
Sonuc<Nesne<GdkPixbuf>> png_coz(std::span<const std::uint8_t> png);

// Sets the images (one per size) as the default icon of all windows; on the UI thread after the
// toolkit has started. An image that does not decode fails the whole call and sets nothing.
Sonuc<> varsayilan_simgeyi_ayarla(std::span<const std::span<const std::uint8_t>> pngler);

// Sets the default icon once the shell has started. Without a usable image windows simply have no
// icon of their own, as the desktop shows for any program without one.
void varsayilan_simgeyi_kur(Kabuk& kabuk, std::span<const std::span<const std::uint8_t>> pngler);

}  // namespace morvellan::platform
