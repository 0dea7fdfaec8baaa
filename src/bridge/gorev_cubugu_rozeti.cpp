/*
 * Sets a window's badge image from the built-in PNG; if acik is false or decoding fails, it passes
 * a null image.
 */
#include "bridge/gorev_cubugu_rozeti.hpp"

#include "bridge/rozet_resmi.hpp"
#include "platform/png.hpp"

namespace morvellan {

void rozeti_ayarla(platform::Pencere pencere, bool acik) {
  platform::Nesne<GdkPixbuf> resim;
  if (acik) {
    if (auto cozulen = platform::png_coz(rozet_resmi)) resim = std::move(*cozulen);
  }
  (void)pencere.rozet_ayarla(resim.get());
}

}  // namespace morvellan
