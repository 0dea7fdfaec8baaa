#include "gecici_klasor.hpp"
#include "platform/pencere_yerlesimi.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using morvellan::platform::PencereDurumu;
using morvellan::platform::PencereYerlesimi;

namespace {

using morvellan::test::GeciciKlasor;

}  // namespace

TEST(PencereYerlesimi, SavedStateRoundTripsThroughTheFile) {
  GeciciKlasor k;
  auto dosya = (k.yol / "alt" / "durum.json").string();  // folder created on save
  PencereYerlesimi yaz(dosya);
  PencereDurumu ana{.genislik = 1400, .yukseklik = 900, .konum = std::pair{-20, 35}};
  PencereDurumu p1{.genislik = 1000, .yukseklik = 700, .buyutulmus = true, .cerceveli = false, .tam_ekran = true};
  yaz.guncelle("main", ana);
  yaz.guncelle("p-1", p1);
  ASSERT_TRUE(yaz.kaydet());

  PencereYerlesimi oku(dosya);
  oku.yukle();
  auto a = oku.bul("main");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->genislik, 1400);
  EXPECT_EQ(a->yukseklik, 900);
  EXPECT_EQ(a->konum, (std::pair{-20, 35}));
  EXPECT_FALSE(a->buyutulmus);
  auto b = oku.bul("p-1");
  ASSERT_TRUE(b);
  EXPECT_FALSE(b->konum);
  EXPECT_TRUE(b->buyutulmus);
  EXPECT_FALSE(b->cerceveli);
  EXPECT_TRUE(b->tam_ekran);
  EXPECT_FALSE(oku.bul("p-2"));
}

TEST(PencereYerlesimi, BadFilesMeanNothingSaved) {
  const std::pair<const char*, std::string> durumlar[] = {
      {"not json", "{{{"},
      {"empty", ""},
      {"array", "[1,2]"},
      {"entry not an object", R"({"main": 5})"},
      {"size missing", R"({"main": {"x": 1, "y": 2}})"},
      {"size of wrong type", R"({"main": {"genislik": "1320", "yukseklik": 840}})"},
      {"zero size", R"({"main": {"genislik": 0, "yukseklik": 840}})"},
      {"absurd size", R"({"main": {"genislik": 99999999999, "yukseklik": 840}})"},
  };
  for (const auto& [ad, metin] : durumlar) {
    SCOPED_TRACE(ad);
    EXPECT_FALSE(PencereYerlesimi::coz(metin).contains("main"));
  }
  // A missing file is not an error either.
  PencereYerlesimi yok("/nonexistent/folder/durum.json");
  yok.yukle();
  EXPECT_FALSE(yok.bul("main"));
}

TEST(PencereYerlesimi, OneBadEntryKeepsTheOthers) {
  auto d = PencereYerlesimi::coz(
      R"({"main": {"genislik": 1320, "yukseklik": 840, "x": "sol"}, "p-1": {"genislik": -5}})");
  ASSERT_TRUE(d.contains("main"));
  EXPECT_FALSE(d["main"].konum);  // a malformed position is dropped, the size kept
  EXPECT_FALSE(d.contains("p-1"));
}

TEST(PencereYerlesimi, SaveReplacesTheFileWhole) {
  GeciciKlasor k;
  auto dosya = (k.yol / "durum.json").string();
  {
    std::ofstream eski(dosya);
    eski << std::string(10000, 'x');  // longer than what is written next
  }
  PencereYerlesimi y(dosya);
  y.guncelle("main", PencereDurumu{.genislik = 900, .yukseklik = 600});
  ASSERT_TRUE(y.kaydet());
  PencereYerlesimi oku(dosya);
  oku.yukle();
  ASSERT_TRUE(oku.bul("main"));
  EXPECT_EQ(oku.bul("main")->genislik, 900);
}
