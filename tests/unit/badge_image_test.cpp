// The badge image the program carries, as the PNG decoder reads it, and the decoder's refusals.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bridge/badge_image.hpp"
#include "platform/desktop/png.hpp"

namespace morvellan {
namespace {

struct Pixel {
  int r, g, b, a;
};

Pixel pixel(GdkPixbuf* image, int x, int y) {
  const guchar* p = gdk_pixbuf_get_pixels(image) + y * gdk_pixbuf_get_rowstride(image) +
                    x * gdk_pixbuf_get_n_channels(image);
  return {p[0], p[1], p[2], p[3]};
}

TEST(BadgeImage, RedDotWhiteRingTransparentBackground) {
  auto image = platform::decode_png(badge_image);
  ASSERT_TRUE(image) << image.error().message;
  GdkPixbuf* p = image->get();
  ASSERT_EQ(gdk_pixbuf_get_width(p), 32);
  ASSERT_EQ(gdk_pixbuf_get_height(p), 32);
  ASSERT_TRUE(gdk_pixbuf_get_has_alpha(p));
  ASSERT_EQ(gdk_pixbuf_get_n_channels(p), 4);
  ASSERT_EQ(gdk_pixbuf_get_bits_per_sample(p), 8);

  int red = 0, white = 0, translucent = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      auto px = pixel(p, x, y);
      const double distance = std::hypot(x + 0.5 - 16, y + 0.5 - 16);
      if (distance < 10) {
        EXPECT_EQ((px.r << 16 | px.g << 8 | px.b), 0xE5252A) << x << "," << y;
        EXPECT_EQ(px.a, 255) << x << "," << y;
        ++red;
      } else if (distance > 11.8 && distance < 13.2) {
        EXPECT_EQ((px.r << 16 | px.g << 8 | px.b), 0xFFFFFF) << x << "," << y;
        EXPECT_EQ(px.a, 255) << x << "," << y;
        ++white;
      } else if (distance > 14.8) {
        EXPECT_EQ(px.a, 0) << x << "," << y;
      }
      if (px.a > 0 && px.a < 255) ++translucent;
    }
  }
  // The disc is about 22 px across, the ring about 3 px wide, the outer edge anti-aliased.
  EXPECT_GT(red, 280);
  EXPECT_GT(white, 60);
  EXPECT_GT(translucent, 20);
}

TEST(PngDecoder, RejectsNonPngData) {
  std::vector<std::uint8_t> corrupted(badge_image.begin(), badge_image.end());
  std::vector<std::uint8_t> half(corrupted.begin(), corrupted.begin() + corrupted.size() / 2);
  corrupted[corrupted.size() / 2] ^= 0xFF;  // inside the compressed pixels: the checksum no longer holds
  const std::vector<std::uint8_t> gif{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
  for (const auto& data : {half, corrupted, gif, std::vector<std::uint8_t>{}})
    EXPECT_FALSE(platform::decode_png(data)) << data.size() << " bytes";
}

}  // namespace
}  // namespace morvellan
