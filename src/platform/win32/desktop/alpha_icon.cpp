/*
 * Builds an icon from RGBA pixels through two temporary bitmaps, a 32-bit colour one and a one-bit
 * mask, both filled in one pass over the image. The size check comes first because the loops index
 * the pixels without checking again. Both bitmaps are deleted on every way out, so only the
 * finished icon reaches the caller.
 */
#include "win32/desktop/alpha_icon.hpp"

#include <vector>

#include "win32/core/win_error.hpp"

namespace morvellan::platform {
namespace {

// Deletes its object at the end of the scope; a copy would delete the same handle twice.
struct GdiObject {
  HGDIOBJ object = nullptr;
  ~GdiObject() {
    if (object) DeleteObject(object);
  }
};

}  // namespace

Result<HICON> create_alpha_icon(const Image& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
    return error("simge oluşturulamadı: görüntü bozuk");
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = image.width;
  header.bV5Height = -image.height;  // top-down, as the image's rows
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00ff0000;
  header.bV5GreenMask = 0x0000ff00;
  header.bV5BlueMask = 0x000000ff;
  header.bV5AlphaMask = 0xff000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  GdiObject colour{
      CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0)};
  ReleaseDC(nullptr, screen);
  if (!colour.object || !bits) return std::unexpected(from_last_error("simge oluşturulamadı"));

  auto* pixels = static_cast<std::uint8_t*>(bits);
  // A width of 17 needs 17 bits, which rounds up to two words, so 4 bytes.
  const int row_bytes = ((image.width + 15) / 16) * 2;  // monochrome rows are WORD-aligned
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(row_bytes) * image.height, 0);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
      // The masks above put blue in the lowest byte, so red and blue swap places.
      pixels[i + 0] = image.rgba[i + 2];
      pixels[i + 1] = image.rgba[i + 1];
      pixels[i + 2] = image.rgba[i + 0];
      pixels[i + 3] = image.rgba[i + 3];
      // The leftmost pixel is the highest bit: x = 10 sets 0x20 in the row's second byte.
      if (image.rgba[i + 3] < 128) mask[static_cast<std::size_t>(y) * row_bytes + x / 8] |= 0x80 >> (x % 8);
    }
  }
  GdiObject monochrome{CreateBitmap(image.width, image.height, 1, 1, mask.data())};
  if (!monochrome.object) return std::unexpected(from_last_error("simge oluşturulamadı"));
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = static_cast<HBITMAP>(colour.object);
  info.hbmMask = static_cast<HBITMAP>(monochrome.object);
  HICON icon = CreateIconIndirect(&info);  // copies both bitmaps
  if (!icon) return std::unexpected(from_last_error("simge oluşturulamadı"));
  return icon;
}

}  // namespace morvellan::platform
