#include "platform/png.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace morvellan::platform {

Sonuc<Nesne<GdkPixbuf>> png_coz(std::span<const std::uint8_t> png) {
  if (png.empty()) return hata("PNG verisi boş");
  GError* hata_ = nullptr;
  auto yukleyici = Nesne<GdkPixbufLoader>::sahiplen(gdk_pixbuf_loader_new_with_type("png", &hata_));
  if (!yukleyici) return std::unexpected(gerror_hatasi(hata_));
  bool yazildi = gdk_pixbuf_loader_write(yukleyici.get(), png.data(), png.size(), &hata_);
  // The loader must be closed in every case; on a write error its own error is of no interest.
  bool kapandi = gdk_pixbuf_loader_close(yukleyici.get(), yazildi ? &hata_ : nullptr);
  if (!yazildi || !kapandi) return std::unexpected(gerror_hatasi(hata_));
  auto* resim = gdk_pixbuf_loader_get_pixbuf(yukleyici.get());
  if (!resim) return hata("PNG çözülemedi");
  return Nesne<GdkPixbuf>::paylas(resim);
}

}  // namespace morvellan::platform
