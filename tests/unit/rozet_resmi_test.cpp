// The badge image the program carries, as the PNG decoder reads it, and the decoder's refusals.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bridge/rozet_resmi.hpp"
#include "platform/png.hpp"

namespace morvellan {
namespace {

struct Piksel {
  int r, g, b, a;
};

Piksel piksel(GdkPixbuf* resim, int x, int y) {
  const guchar* p = gdk_pixbuf_get_pixels(resim) + y * gdk_pixbuf_get_rowstride(resim) +
                    x * gdk_pixbuf_get_n_channels(resim);
  return {p[0], p[1], p[2], p[3]};
}

TEST(RozetResmi, KirmiziNoktaBeyazHalkaSaydamZemin) {
  auto resim = platform::png_coz(rozet_resmi);
  ASSERT_TRUE(resim) << resim.error().mesaj;
  GdkPixbuf* p = resim->get();
  ASSERT_EQ(gdk_pixbuf_get_width(p), 32);
  ASSERT_EQ(gdk_pixbuf_get_height(p), 32);
  ASSERT_TRUE(gdk_pixbuf_get_has_alpha(p));
  ASSERT_EQ(gdk_pixbuf_get_n_channels(p), 4);
  ASSERT_EQ(gdk_pixbuf_get_bits_per_sample(p), 8);

  int kirmizi = 0, beyaz = 0, yari_saydam = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      auto px = piksel(p, x, y);
      const double uzaklik = std::hypot(x + 0.5 - 16, y + 0.5 - 16);
      if (uzaklik < 10) {
        EXPECT_EQ((px.r << 16 | px.g << 8 | px.b), 0xE5252A) << x << "," << y;
        EXPECT_EQ(px.a, 255) << x << "," << y;
        ++kirmizi;
      } else if (uzaklik > 11.8 && uzaklik < 13.2) {
        EXPECT_EQ((px.r << 16 | px.g << 8 | px.b), 0xFFFFFF) << x << "," << y;
        EXPECT_EQ(px.a, 255) << x << "," << y;
        ++beyaz;
      } else if (uzaklik > 14.8) {
        EXPECT_EQ(px.a, 0) << x << "," << y;
      }
      if (px.a > 0 && px.a < 255) ++yari_saydam;
    }
  }
  // The disc is about 22 px across, the ring about 3 px wide, the outer edge anti-aliased.
  EXPECT_GT(kirmizi, 280);
  EXPECT_GT(beyaz, 60);
  EXPECT_GT(yari_saydam, 20);
}

TEST(PngCozucu, PngOlmayanVeriyiReddeder) {
  std::vector<std::uint8_t> bozuk(rozet_resmi.begin(), rozet_resmi.end());
  std::vector<std::uint8_t> yarim(bozuk.begin(), bozuk.begin() + bozuk.size() / 2);
  bozuk[bozuk.size() / 2] ^= 0xFF;  // inside the compressed pixels: the checksum no longer holds
  const std::vector<std::uint8_t> gif{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
  for (const auto& veri : {yarim, bozuk, gif, std::vector<std::uint8_t>{}})
    EXPECT_FALSE(platform::png_coz(veri)) << veri.size() << " bayt";
}

}  // namespace
}  // namespace morvellan
