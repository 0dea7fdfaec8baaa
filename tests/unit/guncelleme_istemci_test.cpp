/*
 * Checks which settings GuncellemeIstemcisi::olustur accepts. A working set of settings must give
 * a client; each table row then damages one field and expects no client and an error that names
 * the problem.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/guncelleme/istemci.hpp"
#include "yapilandirma_kaydi.hpp"

namespace {

using morvellan::platform::GuncellemeAyarlari;
using morvellan::platform::GuncellemeIstemcisi;

// The good baseline, with the public key taken from the build's own configuration record.
GuncellemeAyarlari ayarlar() {
  GuncellemeAyarlari a;
  a.adres = "https://localhost:47444/guncelleme.json";
  a.acik_anahtar = std::string(morvellan::kayit::guncelleme_acik_anahtari);
  a.calisan_surum = "3.1.0";
  return a;
}

TEST(GuncellemeIstemcisi, UsableSettingsGiveAClient) {
  auto i = GuncellemeIstemcisi::olustur(ayarlar());
  EXPECT_TRUE(i) << i.error().mesaj;
}

// boz spoils one setting and beklenen is a piece of the expected message. A plain function pointer
// is enough because the lambdas capture nothing.
struct AyarSatiri {
  const char* ad;
  void (*boz)(GuncellemeAyarlari&);
  const char* beklenen;
};

void PrintTo(const AyarSatiri& satir, std::ostream* os) { *os << satir.ad; }

class KullanilamazAyar : public testing::TestWithParam<AyarSatiri> {};

// No client, so every check fails: verification is never skipped for want of a key.
TEST_P(KullanilamazAyar, GivesNoClient) {
  // A fresh copy per row, so one row's damage can't reach the next.
  auto a = ayarlar();
  GetParam().boz(a);
  auto i = GuncellemeIstemcisi::olustur(a);
  ASSERT_FALSE(i);
  EXPECT_NE(i.error().mesaj.find(GetParam().beklenen), std::string::npos) << i.error().mesaj;
}

// Each row breaks one thing: "3.1" lacks the third number that "3.1.0" has, and the last row
// differs from the good address in its scheme alone.
INSTANTIATE_TEST_SUITE_P(
    Tablo, KullanilamazAyar,
    testing::Values(
        AyarSatiri{"AnahtarYok", [](GuncellemeAyarlari& a) { a.acik_anahtar.clear(); }, "anahtar"},
        AyarSatiri{"AnahtarKesik", [](GuncellemeAyarlari& a) { a.acik_anahtar.resize(100); }, "anahtar"},
        AyarSatiri{"AnahtarBozuk", [](GuncellemeAyarlari& a) { a.acik_anahtar[60] = '*'; }, "anahtar"},
        AyarSatiri{"SurumBozuk", [](GuncellemeAyarlari& a) { a.calisan_surum = "3.1"; }, "sürüm"},
        AyarSatiri{"HttpAdres", [](GuncellemeAyarlari& a) { a.adres = "http://localhost:47444/guncelleme.json"; },
                   "https"}),
    [](const auto& bilgi) { return std::string(bilgi.param.ad); });

}  // namespace
