/*
 * Copies pixels between tightly packed RGBA images and GdkPixbufs, whose rows follow a stride of
 * their own. One direction copies whole rows; the other goes pixel by pixel, since a pixbuf may
 * have no alpha channel.
 */
#include "gtk/core/pixbuf.hpp"

#include <cstring>

namespace morvellan::platform {

GRef<GdkPixbuf> pixbuf_from_image(const Image& image) {
  // The row copies below rely on this exact size: a 2x3 image must hold 24 bytes. Widening before
  // multiplying keeps the product out of int range limits.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
    return {};
  auto pixbuf = GRef<GdkPixbuf>::adopt(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height));
  if (!pixbuf) return {};
  // The pixbuf's rows may be padded.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf.get());
  const std::size_t row = static_cast<std::size_t>(image.width) * 4;
  for (int y = 0; y < image.height; ++y)
    std::memcpy(pixels + static_cast<std::ptrdiff_t>(y) * stride, image.rgba.data() + y * row, row);
  return pixbuf;
}

Image image_from_pixbuf(GdkPixbuf* pixbuf) {
  Image image;
  // Null, or samples the loop below can't read as 8-bit RGB, give a default Image.
  if (!pixbuf || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
      gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB)
    return image;
  image.width = gdk_pixbuf_get_width(pixbuf);
  image.height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  image.rgba.reserve(static_cast<std::size_t>(image.width) * image.height * 4);
  for (int y = 0; y < image.height; ++y) {
    const guchar* p = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    // Steps by the source's channel count, so three-byte pixels still become four-byte ones.
    for (int x = 0; x < image.width; ++x, p += channels) {
      image.rgba.insert(image.rgba.end(), {p[0], p[1], p[2], alpha ? p[3] : guchar{255}});
    }
  }
  return image;
}

}  // namespace morvellan::platform
