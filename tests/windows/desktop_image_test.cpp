// PNG decoding through WIC, good and broken input; the alpha icon made from the badge image
// (size, colours and alpha read back from the icon's own bitmaps); the product icons on the real
// shell's windows; the badge through Window::set_badge.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <span>
#include <vector>

#include "check.hpp"
#include "desktop_shell.hpp"
#include "platform/desktop/png.hpp"
#include "platform/desktop/product_icon.hpp"
#include "win32/desktop/alpha_icon.hpp"
#include "win32/desktop/product_icons.hpp"
#include "win32/desktop/taskbar_badge.hpp"

using namespace morvellan;

namespace {

// Binary mode keeps Windows from translating line ends inside the image. A file that can't be
// opened gives an empty vector, which wmain's first check counts as a failure.
std::vector<std::uint8_t> read_file(const wchar_t* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A whole 2 × 1 BMP: a format WIC reads, which the PNG decoder must refuse.
std::vector<std::uint8_t> tiny_bmp() {
  // 54 bytes of headers and one row: two 24-bit pixels take 6 bytes, padded to 8, so 62 in all.
  // The bytes not set below stay zero, which makes both pixels black.
  std::vector<std::uint8_t> bmp(62, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  bmp[2] = 62;
  bmp[10] = 54;
  bmp[14] = 40;
  bmp[18] = 2;
  bmp[22] = 1;
  bmp[26] = 1;
  bmp[28] = 24;
  bmp[34] = 8;
  return bmp;
}

// Four bytes a pixel in the order blue, green, red, alpha, top row first, with no padding between
// rows.
struct Pixels {
  int width = 0, height = 0;
  std::vector<std::uint8_t> bgra;
};

// Converts any bitmap to 32 bits a pixel, so an icon's colour bitmap and its mask can be read with
// the same indexing. The bitmap stays the caller's to delete.
Pixels bitmap_pixels(HBITMAP bitmap) {
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  Pixels pixels{info.bmWidth, info.bmHeight, {}};
  BITMAPINFO header{};
  header.bmiHeader.biSize = sizeof header.bmiHeader;
  header.bmiHeader.biWidth = info.bmWidth;
  // A negative height asks for the top row first. With a positive one the rows would come bottom
  // up, and comparing them index by index with the decoded image would pair the wrong pixels.
  header.bmiHeader.biHeight = -info.bmHeight;
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  pixels.bgra.resize(static_cast<std::size_t>(info.bmWidth) * info.bmHeight * 4);
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, bitmap, 0, info.bmHeight, pixels.bgra.data(), &header, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return pixels;
}

void check_decoding(const std::vector<std::uint8_t>& badge, const std::vector<std::uint8_t>& icon) {
  auto decoded = platform::decode_png(badge);
  CHECK(decoded.has_value());
  if (decoded) {
    CHECK_EQ(static_cast<long long>(decoded->width), 32LL, "badge width");
    CHECK_EQ(static_cast<long long>(decoded->height), 32LL, "badge height");
    // Pixel (16, 16) of a 32-pixel-wide image: (16 * 32 + 16) * 4 is byte 2112, the red of its
    // four bytes.
    const auto* centre = &decoded->rgba[(16 * 32 + 16) * 4];
    CHECK_EQ(static_cast<long long>(centre[0]), 229LL, "badge centre red");
    CHECK_EQ(static_cast<long long>(centre[1]), 37LL, "badge centre green");
    CHECK_EQ(static_cast<long long>(centre[2]), 42LL, "badge centre blue");
    CHECK_EQ(static_cast<long long>(centre[3]), 255LL, "badge centre alpha");
    CHECK_EQ(static_cast<long long>(decoded->rgba[3]), 0LL, "badge corner alpha");
  }
  CHECK(platform::decode_png(icon).has_value());

  struct Broken {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<std::uint8_t> corrupt = badge;
  // Starting at byte 60 leaves the 8-byte signature and the 25-byte header chunk whole, and
  // stopping 40 bytes early spares the end chunk, so the refusal has to come from the data between
  // them.
  for (std::size_t i = 60; i < corrupt.size() - 40; i += 7) corrupt[i] ^= 0x5a;  // inside the image data
  std::vector<std::uint8_t> no_signature = badge;
  no_signature[1] = 'X';
  const std::vector<Broken> broken = {
      {"empty", {}},
      {"first half", std::vector<std::uint8_t>(badge.begin(), badge.begin() + badge.size() / 2)},
      {"all but the last byte", std::vector<std::uint8_t>(badge.begin(), badge.end() - 1)},
      {"corrupt image data", corrupt},
      {"no PNG signature", no_signature},
      {"a BMP", tiny_bmp()},
      {"text", std::vector<std::uint8_t>{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}},
  };
  // Each input must be refused with an error that carries some text, not merely fail.
  for (const auto& b : broken) {
    auto result = platform::decode_png(b.bytes);
    CHECK_EQ(result.has_value(), false, std::string("decoding ") + b.name);
    if (!result) CHECK_EQ(result.error().message.empty(), false, std::string("error text for ") + b.name);
  }
}

// Compares the icon with the image it was made from by reading back the icon's colour bitmap and
// mask.
void check_badge_icon(const platform::Image& badge) {
  auto icon = platform::create_alpha_icon(badge);
  CHECK(icon.has_value());
  if (!icon) return;
  // GetIconInfo hands out copies of the icon's bitmaps that the caller owns, hence the
  // DeleteObject calls besides DestroyIcon.
  ICONINFO info{};
  CHECK(GetIconInfo(*icon, &info));
  CHECK(info.fIcon);
  CHECK(info.hbmColor != nullptr);
  if (info.hbmColor) {
    auto colour = bitmap_pixels(info.hbmColor);
    CHECK_EQ(static_cast<long long>(colour.width), 32LL, "icon width");
    CHECK_EQ(static_cast<long long>(colour.height), 32LL, "icon height");
    int alpha_mismatches = 0, colour_mismatches = 0, partial = 0;
    // Alpha must match on every pixel, colour only where the image is fully opaque. The image is
    // RGBA and the icon BGRA, so red and blue swap places: a centre of 229, 37, 42 is expected as
    // 42, 37, 229.
    for (std::size_t i = 0; i + 3 < colour.bgra.size() && i + 3 < badge.rgba.size(); i += 4) {
      if (colour.bgra[i + 3] != badge.rgba[i + 3]) ++alpha_mismatches;
      if (badge.rgba[i + 3] > 0 && badge.rgba[i + 3] < 255) ++partial;
      if (badge.rgba[i + 3] == 255 &&
          (colour.bgra[i] != badge.rgba[i + 2] || colour.bgra[i + 1] != badge.rgba[i + 1] ||
           colour.bgra[i + 2] != badge.rgba[i]))
        ++colour_mismatches;
    }
    CHECK_EQ(static_cast<long long>(alpha_mismatches), 0LL, "icon alpha differing from the image");
    CHECK_EQ(static_cast<long long>(colour_mismatches), 0LL, "opaque icon pixels differing from the image");
    CHECK(partial > 0);  // the anti-aliased edges kept their partial alpha
    DeleteObject(info.hbmColor);
  }
  // A white mask pixel lets the background through and a black one belongs to the icon, so
  // transparent corner and opaque centre read as 255 and 0.
  if (info.hbmMask) {
    auto mask = bitmap_pixels(info.hbmMask);
    CHECK_EQ(static_cast<long long>(mask.bgra[0]), 255LL, "mask: the transparent corner");
    CHECK_EQ(static_cast<long long>(mask.bgra[(16 * 32 + 16) * 4]), 0LL, "mask: the opaque centre");
    DeleteObject(info.hbmMask);
  }
  DestroyIcon(*icon);

  // A 4 × 4 image needs 64 bytes; ten must be refused.
  platform::Image bad{4, 4, std::vector<std::uint8_t>(10)};
  CHECK_EQ(platform::create_alpha_icon(bad).has_value(), false, "icon from pixels that don't fill the image");
}

void check_product_icons(const std::vector<std::uint8_t>& small, const std::vector<std::uint8_t>& large,
                         const std::vector<std::uint8_t>& broken) {
  // The good image comes first, so this shows that one broken image rejects the whole set and
  // leaves the current icon in place.
  std::vector<std::span<const std::uint8_t>> with_broken{small, broken};
  HICON before = platform::product_icon(false);
  CHECK_EQ(platform::set_default_icon(with_broken).has_value(), false, "default icon with a broken image");
  CHECK(platform::product_icon(false) == before);  // nothing was replaced
  std::vector<std::span<const std::uint8_t>> good{small, large};
  CHECK(platform::set_default_icon(good).has_value());
  // Only the bitmap copies are deleted; the icon handle belongs to the platform code and is not
  // destroyed here.
  for (bool want_small : {true, false}) {
    HICON icon = platform::product_icon(want_small);
    CHECK(icon != nullptr);
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) continue;
    // 32 pixels is the image that fits both the 16- and the 32-pixel icon best.
    CHECK_EQ(static_cast<long long>(bitmap_pixels(info.hbmColor).width), 32LL, "product icon size");
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  }
}

}  // namespace

// Exit code 2 also stands for missing arguments; otherwise the code is the number of failed
// checks.
int wmain(int argc, wchar_t** argv) {
  if (argc < 4) return 2;  // the badge PNG, then the 32 and 128 pixel product icons
  const auto badge = read_file(argv[1]);
  const auto small = read_file(argv[2]);
  const auto large = read_file(argv[3]);
  CHECK(!badge.empty() && !small.empty() && !large.empty());
  // The spans only view small and large, which must outlive the shell run that uses them.
  const std::vector<std::span<const std::uint8_t>> icons{small, large};
  test::run_shell(
      "tr.morvellan.test.images",
      [&](platform::Shell& shell) { platform::install_default_icon(shell, icons); },
      [&](platform::App app) -> platform::Result<> {
        auto window = test::open_window(app, "main");
        if (!window) return std::unexpected(window.error());
        HWND hwnd = platform::window_hwnd(*window);
        // The window got the product icons as it was made.
        CHECK(platform::product_icon(false) != nullptr);
        // Comparing handles, not pixels: the window must hold the very icon that product_icon
        // returns.
        CHECK(reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0)) ==
              platform::product_icon(false));
        CHECK(reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0)) ==
              platform::product_icon(true));

        check_decoding(badge, small);
        auto image = platform::decode_png(badge);
        if (image) {
          check_badge_icon(*image);
          // The badge through the shell: what the taskbar answers is reported as it is.
          auto set = window->set_badge(&*image);
          // A refusal is printed but not counted, so the result doesn't depend on a taskbar being
          // there.
          if (!set)
            std::fprintf(stderr, "desktop_image_test: the taskbar refused the overlay: %s\n",
                         set.error().message.c_str());
          (void)window->set_badge(nullptr);
          CHECK_EQ(platform::set_taskbar_overlay(nullptr, &*image).has_value(), false,
                   "overlay on no window");
          // The close is posted, so it takes effect only when pump handles the queue. After that
          // both the raw handle and the window object refer to a closed window, and each must
          // report an error.
          PostMessageW(hwnd, WM_CLOSE, 0, 0);
          test::pump();
          CHECK_EQ(platform::set_taskbar_overlay(hwnd, &*image).has_value(), false,
                   "overlay on a closed window");
          CHECK_EQ(window->set_badge(&*image).has_value(), false, "badge of a closed window");
        }
        // Runs after the window's icons were compared, because it replaces the default icon.
        // Dropping 20 bytes removes the 12-byte end chunk and cuts into the chunk before it.
        check_product_icons(small, large, std::vector<std::uint8_t>(badge.begin(), badge.end() - 20));
        test::close_all(app);
        return {};
      });
  if (test::failures() == 0) std::fputs("desktop_image_test: all checks passed\n", stderr);
  return test::failures();
}
