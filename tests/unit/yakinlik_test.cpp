// Zoom arithmetic: steps on tenths, the clamps, the reset, one entry per window.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "navigation/yakinlik.hpp"

namespace {

using morvellan::Yakinlik;
using morvellan::yakinlik_adimi;

struct Adim {
  const char* ad;
  double z, d, beklenen;
};

class YakinlikAdimi : public testing::TestWithParam<Adim> {};

TEST_P(YakinlikAdimi, RoundsToTenthsThenClamps) {
  EXPECT_EQ(yakinlik_adimi(GetParam().z, GetParam().d), GetParam().beklenen);
}

INSTANTIATE_TEST_SUITE_P(
    Tablo, YakinlikAdimi,
    testing::Values(Adim{"UpFromOne", 1.0, 0.1, 1.1}, Adim{"DownFromOne", 1.0, -0.1, 0.9},
                    Adim{"UpToTheTop", 1.9, 0.1, 2.0}, Adim{"UpAtTheTop", 2.0, 0.1, 2.0},
                    Adim{"DownToTheBottom", 0.6, -0.1, 0.5}, Adim{"DownAtTheBottom", 0.5, -0.1, 0.5},
                    Adim{"UpFromTheBottom", 0.5, 0.1, 0.6}, Adim{"DownFromTheTop", 2.0, -0.1, 1.9},
                    // 0.7 + 0.1 is 0.7999…: without the rounding it would drift off the tenths.
                    Adim{"InexactSum", 0.7, 0.1, 0.8},
                    // Exact halves go away from zero (12.5 → 13), not to even.
                    Adim{"HalfGoesUp", 1.25, 0.0, 1.3}, Adim{"AnotherHalfGoesUp", 0.75, 0.0, 0.8},
                    // Rounding comes before the clamp: 0.45 + 0.0 rounds to 0.5, 2.04 to 2.0.
                    Adim{"RoundedIntoRangeBelow", 0.45, 0.0, 0.5}, Adim{"RoundedIntoRangeAbove", 2.04, 0.0, 2.0},
                    Adim{"FarBelow", 0.1, -0.1, 0.5}, Adim{"FarAbove", 5.0, 0.1, 2.0}),
    [](const testing::TestParamInfo<Adim>& i) { return i.param.ad; });

// One event of a zoom script: +1 in, -1 out, 0 reset; and the window it goes to.
struct Olay {
  const char* etiket;
  int yon;
};

struct Senaryo {
  const char* ad;
  std::vector<Olay> olaylar;
  std::vector<std::pair<const char*, double>> sonunda;
};

class YakinlikDurumu : public testing::TestWithParam<Senaryo> {};

TEST_P(YakinlikDurumu, StoresAndAppliesEachStep) {
  Yakinlik yakinlik;
  for (const auto& olay : GetParam().olaylar) {
    double onceki = yakinlik.oran(olay.etiket);
    std::vector<double> uygulanan;
    auto uygula = [&](double z) { uygulanan.push_back(z); };
    double sonuc = olay.yon == 0 ? yakinlik.sifirla(olay.etiket, uygula)
                                 : yakinlik.adim(olay.etiket, olay.yon * 0.1, uygula);
    // What the web view gets is what is stored, once per event.
    ASSERT_EQ(uygulanan, std::vector<double>{sonuc});
    EXPECT_EQ(yakinlik.oran(olay.etiket), sonuc);
    EXPECT_EQ(sonuc, olay.yon == 0 ? 1.0 : yakinlik_adimi(onceki, olay.yon * 0.1));
    // Always a whole number of tenths, within the range.
    EXPECT_EQ(std::round(sonuc * 10.0) / 10.0, sonuc);
    EXPECT_GE(sonuc, 0.5);
    EXPECT_LE(sonuc, 2.0);
  }
  for (const auto& [etiket, oran] : GetParam().sonunda) EXPECT_EQ(yakinlik.oran(etiket), oran) << etiket;
}

std::vector<Olay> kez(const char* etiket, int yon, int n) { return std::vector<Olay>(n, Olay{etiket, yon}); }

std::vector<Olay> ard(std::initializer_list<std::vector<Olay>> parcalar) {
  std::vector<Olay> hepsi;
  for (const auto& p : parcalar) hepsi.insert(hepsi.end(), p.begin(), p.end());
  return hepsi;
}

INSTANTIATE_TEST_SUITE_P(
    Tablo, YakinlikDurumu,
    testing::Values(
        Senaryo{"SixUpGive160Percent", kez("main", 1, 6), {{"main", 1.6}}},
        Senaryo{"TenUpReachTheTopAndStay", kez("main", 1, 12), {{"main", 2.0}}},
        Senaryo{"FiveDownReachTheBottomAndStay", kez("main", -1, 7), {{"main", 0.5}}},
        Senaryo{"ResetAfterSixUp", ard({kez("main", 1, 6), kez("main", 0, 1)}), {{"main", 1.0}}},
        Senaryo{"ResetOfAWindowWithoutEntry", kez("p-3", 0, 1), {{"p-3", 1.0}}},
        Senaryo{"UpFromTheBottom", ard({kez("main", -1, 6), kez("main", 1, 1)}), {{"main", 0.6}}},
        Senaryo{"DownAndUpComeBackExactly", ard({kez("main", 1, 7), kez("main", -1, 7)}), {{"main", 1.0}}},
        Senaryo{"OtherWindowsUntouched",
                ard({kez("p-1", 1, 3), kez("main", -1, 2), kez("p-1", 0, 1), kez("p-2", 1, 1)}),
                {{"main", 0.8}, {"p-1", 1.0}, {"p-2", 1.1}, {"p-9", 1.0}}},
        Senaryo{"LongWalkStaysOnTenths",
                ard({kez("main", 1, 4), kez("main", -1, 9), kez("main", 1, 17), kez("main", -1, 3)}),
                {{"main", 1.7}}}),
    [](const testing::TestParamInfo<Senaryo>& i) { return i.param.ad; });

TEST(Yakinlik, NewWindowCountsAsOne) {
  Yakinlik yakinlik;
  EXPECT_EQ(yakinlik.oran("main"), 1.0);
  EXPECT_EQ(yakinlik.adim("p-1", -0.1, nullptr), 0.9);
  EXPECT_EQ(yakinlik.oran("main"), 1.0);
}

TEST(Yakinlik, StepsFromManyThreadsAreNotLost) {
  // The lock covers look-up to store: 5 steps up and 5 down per window, from two threads each,
  // must all count; a lost update would leave the window off 1.0.
  Yakinlik yakinlik;
  {
    std::vector<std::jthread> isler;
    for (const char* etiket : {"main", "p-1"})
      for (double d : {0.1, -0.1})
        isler.emplace_back([&yakinlik, etiket, d] {
          for (int i = 0; i < 5; ++i) yakinlik.adim(etiket, d, nullptr);
        });
  }
  // Within the clamps every ordering of 5 up and 5 down from 1.0 ends on 1.0.
  EXPECT_EQ(yakinlik.oran("main"), 1.0);
  EXPECT_EQ(yakinlik.oran("p-1"), 1.0);
}

}  // namespace
