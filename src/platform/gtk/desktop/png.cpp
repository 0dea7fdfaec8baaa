#include "platform/desktop/png.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>

#include "gtk/core/glib_error.hpp"
#include "gtk/core/pixbuf.hpp"

namespace morvellan::platform {

Result<Image> decode_png(std::span<const std::uint8_t> png) {
  if (png.empty()) return error("PNG verisi boş");
  // The loader draws what it got of a cut-off image without complaint; a whole PNG ends in IEND.
  constexpr std::uint8_t iend[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
  if (png.size() < sizeof iend || !std::ranges::equal(png.last(sizeof iend), iend))
    return error("PNG görüntüsü eksik");
  GError* load_error = nullptr;
  auto loader = GRef<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new_with_type("png", &load_error));
  if (!loader) return std::unexpected(from_gerror(load_error));
  const bool written = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), &load_error);
  // The loader must be closed on every path; its error only matters if writing succeeded.
  GError* close_error = nullptr;
  const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &close_error : nullptr);
  if (!written) return std::unexpected(from_gerror(load_error));
  if (!closed) return std::unexpected(from_gerror(close_error));
  GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!image) return error("PNG görüntüsü çözülemedi");
  return image_from_pixbuf(image);
}

}  // namespace morvellan::platform
