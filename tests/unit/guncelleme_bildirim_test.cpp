/*
 * Checks how bildirim_coz turns manifest text, a platform key and the running version into one of
 * three answers: an error, success with no update, or success with an update. The bildirim helper
 * builds a valid manifest around this build's platform key, and the tables swap one piece of it at
 * a time. The running version is 3.1.0 throughout, so the helper's default 3.2.0 counts as newer.
 * The size limit is tested from both sides with padded but valid JSON.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/guncelleme/surum_bildirimi.hpp"

namespace {

using morvellan::platform::bildirim_coz;
using morvellan::platform::bildirim_siniri;
using morvellan::platform::platform_anahtari;
using morvellan::platform::surum_coz;

const std::string platform_adi = std::string(platform_anahtari());

// A manifest with this build's entry; pieces replaced per case.
std::string bildirim(const std::string& surum = "\"3.2.0\"", const std::string& giris = "",
                     const std::string& ek = "") {
  // The arguments are raw JSON: surum brings its own quotes, so "\"3.2\"" is a string and "3.2" a
  // number. An empty giris selects the default entry, and ek must end with a comma because
  // "platforms" follows it.
  std::string g = giris.empty() ? R"({"url": "https://localhost:8443/paket.tar.gz", "signature": "imza"})" : giris;
  // The windows entry comes first with other values, so a parser that took the first platform
  // would return the wrong address and signature.
  return R"({"version": )" + surum + R"(, "notes": "Yenilikler", "pub_date": "2025-01-02T03:04:05Z", )" + ek +
         R"("platforms": {"windows-x86_64": {"url": "https://x/y.exe", "signature": "s"}, ")" + platform_adi +
         R"(": )" + g + "}}";
}

morvellan::platform::AnlamsalSurum calisan() { return *surum_coz("3.1.0"); }

TEST(GuncellemeBildirimi, NewerVersionIsOffered) {
  auto r = bildirim_coz(bildirim(), platform_adi, calisan());
  ASSERT_TRUE(r) << r.error().mesaj;
  // The outer result says whether the manifest could be read, the inner optional whether it offers
  // anything; both are checked before the fields are read through (*r).
  ASSERT_TRUE(r->has_value());
  EXPECT_EQ((*r)->surum, "3.2.0");
  EXPECT_EQ((*r)->adres, "https://localhost:8443/paket.tar.gz");
  EXPECT_EQ((*r)->imza, "imza");
  EXPECT_EQ((*r)->notlar, "Yenilikler");
  EXPECT_EQ((*r)->tarih, "2025-01-02T03:04:05Z");
}

TEST(GuncellemeBildirimi, PlatformKeyNamesThisBuild) {
#if defined(__x86_64__)
  EXPECT_EQ(platform_anahtari(), "linux-x86_64");
#endif
  EXPECT_TRUE(platform_anahtari().starts_with("linux-"));
}

// One published version, written without JSON quotes, and whether 3.1.0 should be offered it.
struct GuncelSatiri {
  const char* ad;
  const char* surum;
  bool sunulur;
};

void PrintTo(const GuncelSatiri& satir, std::ostream* os) { *os << satir.ad; }

class BildirimSurumu : public testing::TestWithParam<GuncelSatiri> {};

TEST_P(BildirimSurumu, OnlyAGreaterVersionIsAnUpdate) {
  auto r = bildirim_coz(bildirim(std::string("\"") + GetParam().surum + "\""), platform_adi, calisan());
  // A version that isn't newer is still a successful check, with an empty optional.
  ASSERT_TRUE(r) << r.error().mesaj;
  EXPECT_EQ(r->has_value(), GetParam().sunulur);
}

// Semantic version order: "3.1.0+yapi.2" equals 3.1.0 because build metadata doesn't count, and
// "3.1.0-rc.1" comes before it, while "3.2.0-beta.1" is already above 3.1.0. "10.0.0" needs a
// numeric comparison, since as text "10" sorts before "3".
INSTANTIATE_TEST_SUITE_P(Tablo, BildirimSurumu,
                         testing::Values(GuncelSatiri{"Esit", "3.1.0", false}, GuncelSatiri{"Dusuk", "3.0.9", false},
                                         GuncelSatiri{"CokDusuk", "2.99.99", false},
                                         GuncelSatiri{"YalnizYapiBilgisi", "3.1.0+yapi.2", false},
                                         GuncelSatiri{"OnSurumu", "3.1.0-rc.1", false},
                                         GuncelSatiri{"YamaYuksek", "3.1.1", true},
                                         GuncelSatiri{"SonrakininOnSurumu", "3.2.0-beta.1", true},
                                         GuncelSatiri{"OnBasamak", "10.0.0", true}),
                         [](const auto& bilgi) { return std::string(bilgi.param.ad); });

struct HataSatiri {
  const char* ad;
  std::string metin;
};

void PrintTo(const HataSatiri& satir, std::ostream* os) { *os << satir.ad; }

class BozukBildirim : public testing::TestWithParam<HataSatiri> {};

TEST_P(BozukBildirim, IsAFailedCheck) {
  auto r = bildirim_coz(GetParam().metin, platform_adi, calisan());
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().mesaj.empty());
}

// The precondition is that boyut is at least the unpadded manifest plus the three characters of
// son; below that the unsigned subtraction wraps around.
std::string dolgulu(std::size_t boyut) {
  // Valid JSON of the given size: the limit is what refuses it.
  std::string m = bildirim("\"3.2.0\"", "", R"("dolgu": ")");
  std::string son = R"(", )";
  // The searched text is 10 characters long, so p lands just after the opening quote of the
  // padding value.
  auto p = m.find(R"("dolgu": ")") + 10;
  // The x's fill boyut - m.size() - 3 characters and son adds 3, which brings the total to exactly
  // boyut.
  m.insert(p, std::string(boyut - m.size() - son.size(), 'x') + son);
  return m;
}

// Apart from the first row, the faults are in the content: JSON cut after 40 characters, a wrong
// top-level type, fields missing or of the wrong type, and a version with two parts. Optional
// fields count too: notes given as a number fail the check, though leaving them out does not. The
// byte 0xff in the last row never occurs in valid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Tablo, BozukBildirim,
    testing::Values(
        HataSatiri{"CokBuyuk", dolgulu(bildirim_siniri + 1)},
        HataSatiri{"BozukJson", bildirim().substr(0, 40)},
        HataSatiri{"Bos", ""},
        HataSatiri{"Dizi", "[1, 2]"},
        HataSatiri{"Metin", "\"3.2.0\""},
        HataSatiri{"SurumYok", R"({"platforms": {}})"},
        HataSatiri{"SurumSayi", bildirim("3.2")},
        HataSatiri{"SurumNull", bildirim("null")},
        HataSatiri{"SurumOkunamaz", bildirim("\"3.2\"")},
        HataSatiri{"NotlarSayi", R"({"version": "3.2.0", "notes": 5, "platforms": {}})"},
        HataSatiri{"TarihNesne", R"({"version": "3.2.0", "pub_date": {}, "platforms": {}})"},
        HataSatiri{"PlatformlarYok", R"({"version": "3.2.0"})"},
        HataSatiri{"PlatformlarDizi", R"({"version": "3.2.0", "platforms": []})"},
        HataSatiri{"BuPlatformYok", R"({"version": "3.2.0", "platforms": {"windows-x86_64": {"url": "https://x", "signature": "s"}}})"},
        HataSatiri{"GirisMetin", bildirim("\"3.2.0\"", "\"https://x\"")},
        HataSatiri{"AdresYok", bildirim("\"3.2.0\"", R"({"signature": "s"})")},
        HataSatiri{"ImzaYok", bildirim("\"3.2.0\"", R"({"url": "https://x"})")},
        HataSatiri{"AdresSayi", bildirim("\"3.2.0\"", R"({"url": 7, "signature": "s"})")},
        HataSatiri{"ImzaDizi", bildirim("\"3.2.0\"", R"({"url": "https://x", "signature": ["s"]})")},
        HataSatiri{"GecersizUtf8", bildirim("\"3.2.0\"", "", "\"a\xff\": 1, ")}),
    [](const auto& bilgi) { return std::string(bilgi.param.ad); });

// The counterpart of the "CokBuyuk" row: one byte more is refused, so the limit itself is
// included. The size assertion checks the padding helper before the parser is judged.
TEST(GuncellemeBildirimi, ExactlyAtTheLimitIsRead) {
  auto m = dolgulu(bildirim_siniri);
  ASSERT_EQ(m.size(), bildirim_siniri);
  auto r = bildirim_coz(m, platform_adi, calisan());
  ASSERT_TRUE(r) << r.error().mesaj;
  EXPECT_TRUE(r->has_value());
}

TEST(GuncellemeBildirimi, NotesAndDateMayBeMissing) {
  auto r = bildirim_coz(R"({"version": "3.2.0", "platforms": {")" + platform_adi +
                            R"(": {"url": "https://x/p", "signature": "s"}}})",
                        platform_adi, calisan());
  ASSERT_TRUE(r) << r.error().mesaj;
  EXPECT_TRUE(r->has_value());
}

}  // namespace
