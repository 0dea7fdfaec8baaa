/*
 * Pins down how version strings are parsed, ordered and shortened for display. surum_coz turns
 * text into parts or refuses it, and surum_karsilastir works on those parsed parts, so the tests
 * check that parsing succeeded before they compare. An ascending list supplies the expected order
 * by position, and smaller tables cover equal versions and refused text. kisa_surum takes the raw
 * text instead, so it also has results for strings that surum_coz refuses.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/guncelleme/surum.hpp"
#include "update/guncelleme_kutulari.hpp"

using morvellan::kisa_surum;
using morvellan::platform::surum_coz;
using morvellan::platform::surum_karsilastir;

namespace {

// Every version is lower than every one after it (the semver.org precedence example, widened).
const std::vector<std::string> artan_sira = {
    "0.9.99",        "1.0.0-0",         "1.0.0-1",        "1.0.0-2",         "1.0.0-10",
    "1.0.0-alpha",   "1.0.0-alpha.1",   "1.0.0-alpha.beta", "1.0.0-beta",    "1.0.0-beta.2",
    "1.0.0-beta.11", "1.0.0-rc.1",      "1.0.0",          "1.0.1",           "1.9.0",
    "1.10.0",        "2.0.0",           "3.1.0",          "3.2.0-beta.1",    "3.2.0",
    "10.0.0-rc.1",   "10.0.0",          "18446744073709551615.0.0",
};

// Compares each pair in both directions and each entry with itself; the order of the two indexes
// is the expected result. "1.0.0-2" at index 3 must be less than "1.0.0-10" at index 4, which a
// plain text comparison would get wrong. A new entry must go in its exact place and must not equal
// another.
TEST(AnlamsalSurum, PrecedenceFollowsSemver) {
  for (std::size_t i = 0; i < artan_sira.size(); ++i) {
    auto a = surum_coz(artan_sira[i]);
    ASSERT_TRUE(a) << artan_sira[i];
    for (std::size_t j = 0; j < artan_sira.size(); ++j) {
      auto b = surum_coz(artan_sira[j]);
      ASSERT_TRUE(b) << artan_sira[j];
      EXPECT_EQ(surum_karsilastir(*a, *b), i <=> j) << artan_sira[i] << " vs " << artan_sira[j];
    }
  }
}

struct EsitCift {
  const char* a;
  const char* b;
};

class SurumEsitligi : public testing::TestWithParam<EsitCift> {};

TEST_P(SurumEsitligi, BuildMetadataIsIgnored) {
  auto a = surum_coz(GetParam().a);
  auto b = surum_coz(GetParam().b);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(surum_karsilastir(*a, *b), std::strong_ordering::equal);
}

INSTANTIATE_TEST_SUITE_P(Tablo, SurumEsitligi,
                         testing::Values(EsitCift{"3.1.0", "3.1.0+build.7"}, EsitCift{"3.1.0+a", "3.1.0+b.001"},
                                         EsitCift{"3.2.0-rc.1+x", "3.2.0-rc.1"}));

class GecersizSurum : public testing::TestWithParam<const char*> {};

TEST_P(GecersizSurum, IsRefused) { EXPECT_FALSE(surum_coz(GetParam())) << GetParam(); }

// The largest accepted number is 18446744073709551615, used in the ascending list; one more
// overflows 64 bits and must be refused, not wrapped. A leading zero is refused in "3.1.0-01" but
// allowed in build metadata such as "+b.001".
INSTANTIATE_TEST_SUITE_P(Tablo, GecersizSurum,
                         testing::Values("", "3", "3.1", "3.1.0.0", "v3.1.0", "03.1.0", "3.01.0", "3.1.00",
                                         "3.1.0-", "3.1.0-01", "3.1.0-a..b", "3.1.0+", "3.1.0+a+b", "3.1.0-a_b",
                                         " 3.1.0", "3.1.0 ", "3.-1.0", "3.1.x", "18446744073709551616.0.0",
                                         "3.1.0-ç"));

TEST(AnlamsalSurum, PartsAreRead) {
  // Only the first hyphen starts the pre-release part, so "x-y" stays one identifier, and the
  // build text keeps its dots and zeros.
  auto s = surum_coz("10.20.30-rc.1.x-y+001.sha");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->ana, 10u);
  EXPECT_EQ(s->ara, 20u);
  EXPECT_EQ(s->yama, 30u);
  EXPECT_EQ(s->on_surum, (std::vector<std::string>{"rc", "1", "x-y"}));
  EXPECT_EQ(s->yapi, "001.sha");
}

struct KisaSurumSatiri {
  const char* surum;
  const char* kisa;
};

class KisaSurum : public testing::TestWithParam<KisaSurumSatiri> {};

TEST_P(KisaSurum, KeepsTheFirstTwoParts) { EXPECT_EQ(kisa_surum(GetParam().surum), GetParam().kisa); }

// The cut falls before the second dot wherever it is, so "3.2-rc.1" gives "3.2-rc"; with fewer
// than two dots the text comes back whole.
INSTANTIATE_TEST_SUITE_P(Tablo, KisaSurum,
                         testing::Values(KisaSurumSatiri{"3.2.0", "3.2"}, KisaSurumSatiri{"3.2.0-beta.1", "3.2"},
                                         KisaSurumSatiri{"4", "4"}, KisaSurumSatiri{"10.0.0-rc.1", "10.0"},
                                         KisaSurumSatiri{"3.1", "3.1"}, KisaSurumSatiri{"3.2-rc.1", "3.2-rc"},
                                         KisaSurumSatiri{"3.2.0+build.5", "3.2"}, KisaSurumSatiri{"", ""}));

}  // namespace
