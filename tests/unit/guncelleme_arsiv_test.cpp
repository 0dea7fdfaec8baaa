/*
 * Runs arsiv_ac over archives built in memory by arsiv_yap: a well-formed tree has to come out
 * with its links and modes, entries that reach outside the target have to be refused, and damaged
 * bytes have to end as errors. The fixture gives each test a fresh temporary folder with the
 * target "kok" and a sentinel "gizli" beside it. The refusal table writes "@" for that folder, and
 * the test body swaps in the real path before the archive is built. After a refusal, the folder
 * listing shows new files and the sentinel's text shows an overwrite.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <ostream>
#include <string>

#include "guncelleme_arsiv_yardimcisi.hpp"
#include "platform/guncelleme/arsiv.hpp"

namespace {

namespace fs = std::filesystem;
using morvellan::platform::arsiv_ac;
using morvellan::test::arsiv_yap;
using morvellan::test::baytlar;
using morvellan::test::Girdi;
using morvellan::test::GirdiTuru;

// A file that can't be opened reads as an empty string, so comparing with non-empty text also
// shows that the file exists.
std::string oku(const fs::path& yol) {
  std::ifstream d(yol, std::ios::binary);
  std::ostringstream s;
  s << d.rdbuf();
  return s.str();
}

// Every path under `kok`, relative, symbolic links not followed.
std::set<std::string> agac(const fs::path& kok) {
  // A set, because directory iteration has no fixed order.
  std::set<std::string> s;
  // lexically_relative works on the text alone; fs::relative would resolve symbolic links and list
  // a link under its target's name.
  for (auto it = fs::recursive_directory_iterator(kok); it != fs::recursive_directory_iterator(); ++it)
    s.insert(it->path().lexically_relative(kok).string());
  return s;
}

class Arsiv : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the X's inside the string itself, so taban_ may be set only after the call.
    std::string sablon = (fs::temp_directory_path() / "arsiv-XXXXXX").string();
    ASSERT_NE(mkdtemp(sablon.data()), nullptr);
    taban_ = sablon;
    hedef_ = taban_ / "kok";
    fs::create_directory(hedef_);
    // A file beside the target that escaping entries would reach.
    std::ofstream(taban_ / "gizli") << "dokunulmaz";
  }
  // remove_all deletes a symbolic link itself and doesn't follow it.
  void TearDown() override { fs::remove_all(taban_); }
  fs::path taban_, hedef_;
};

// The entries mix spellings on purpose: names with and without "./", a hard link whose target is
// spelled differently from its own name, a link that climbs with ".." but stays inside, and an
// empty file. "share" has no entry of its own and must still appear, while "./" adds nothing to
// the tree.
TEST_F(Arsiv, UnpacksTheTreeWithItsLinks) {
  auto paket = arsiv_yap({
      {"./", GirdiTuru::klasor},
      {"./bin/", GirdiTuru::klasor},
      {"./bin/morvellan", GirdiTuru::dosya, "#!/bin/sh\n", 0755},
      {"./share/morvellan/", GirdiTuru::klasor},
      {"./share/morvellan/a.txt", GirdiTuru::dosya, "merhaba"},
      {"share/morvellan/kopya.txt", GirdiTuru::sabit_bag, "./share/morvellan/a.txt"},
      {"share/morvellan/bag", GirdiTuru::sembolik_bag, "a.txt"},
      {"bin/yukari", GirdiTuru::sembolik_bag, "../share/morvellan/./a.txt"},
      {"bin/bos", GirdiTuru::dosya, ""},
  });
  auto r = arsiv_ac(baytlar(paket), hedef_);
  ASSERT_TRUE(r) << r.error().mesaj;
  ASSERT_EQ(agac(hedef_), (std::set<std::string>{"bin", "bin/morvellan", "bin/yukari", "bin/bos", "share",
                                                 "share/morvellan", "share/morvellan/a.txt",
                                                 "share/morvellan/kopya.txt", "share/morvellan/bag"}));
  EXPECT_EQ(oku(hedef_ / "bin/morvellan"), "#!/bin/sh\n");
  EXPECT_TRUE((fs::status(hedef_ / "bin/morvellan").permissions() & fs::perms::owner_exec) != fs::perms::none);
  EXPECT_EQ(oku(hedef_ / "share/morvellan/kopya.txt"), "merhaba");
  // Equal text would also fit a copy; equivalent compares file identity, so the hard link must
  // share one file with a.txt.
  EXPECT_TRUE(fs::equivalent(hedef_ / "share/morvellan/kopya.txt", hedef_ / "share/morvellan/a.txt"));
  // The link keeps its target text as given, relative to the folder it sits in.
  EXPECT_EQ(fs::read_symlink(hedef_ / "share/morvellan/bag"), "a.txt");
  EXPECT_EQ(oku(hedef_ / "bin/yukari"), "merhaba");
}

TEST_F(Arsiv, SetIdBitsAreDropped) {
  // 04755 is the set-user-ID bit on top of 0755.
  auto paket = arsiv_yap({{"bin/", GirdiTuru::klasor}, {"bin/morvellan", GirdiTuru::dosya, "x", 04755}});
  ASSERT_TRUE(arsiv_ac(baytlar(paket), hedef_));
  struct stat b;
  ASSERT_EQ(stat((hedef_ / "bin/morvellan").c_str(), &b), 0);
  EXPECT_EQ(b.st_mode & S_ISUID, 0u);
}

// One refused archive; ad becomes the test's name suffix, so it has to be unique and made of
// letters, digits or underscores.
struct RedSatiri {
  const char* ad;
  std::vector<Girdi> girdiler;  // "@" in a path or target stands for the test's own folder
};

// GoogleTest finds this by argument type and prints the row's name instead of its raw bytes.
void PrintTo(const RedSatiri& satir, std::ostream* os) { *os << satir.ad; }

// Arsiv already derives from testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would add a second Test base.
class ArsivRed : public Arsiv, public testing::WithParamInterface<RedSatiri> {};

TEST_P(ArsivRed, IsRefusedAndNothingLandsOutside) {
  // A copy, since GetParam returns a const row and the "@" marks are replaced in place.
  auto girdiler = GetParam().girdiler;
  for (auto& g : girdiler) {
    // Replaces the first "@" alone: "@/gizli" becomes the absolute path of the sentinel, known
    // only once SetUp has run.
    if (auto p = g.yol.find('@'); p != std::string::npos) g.yol.replace(p, 1, taban_.string());
    if (auto p = g.icerik.find('@'); p != std::string::npos) g.icerik.replace(p, 1, taban_.string());
  }
  auto r = arsiv_ac(baytlar(arsiv_yap(girdiler)), hedef_);
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().mesaj.empty());
  // Beside the target folder there is still only the target folder and the test's sentinel.
  std::set<std::string> yanindakiler;
  for (const auto& e : fs::directory_iterator(taban_)) yanindakiler.insert(e.path().filename().string());
  EXPECT_EQ(yanindakiler, (std::set<std::string>{"kok", "gizli"}));
  EXPECT_EQ(oku(taban_ / "gizli"), "dokunulmaz");
}

using G = GirdiTuru;
const Girdi klasor_a{"a/", G::klasor};

// "a/../b" would land inside and is refused all the same, as its name contains "..". In
// "NoktayaBagUzerindenCikis" the text "nokta/../gizli" shortens to "gizli", yet nokta is the
// target folder itself, so ".." leads to its parent and the sentinel. "IkiKez" names one path
// twice, as "dosya" and "./dosya".
INSTANTIATE_TEST_SUITE_P(
    Tablo, ArsivRed,
    testing::Values(
        RedSatiri{"UstKlasor", {{"../disari", G::dosya, "x"}}},
        RedSatiri{"IcerdenUsteCikan", {klasor_a, {"a/../../disari", G::dosya, "x"}}},
        RedSatiri{"NoktaliUst", {{"./../disari", G::dosya, "x"}}},
        RedSatiri{"IcerdeNoktaNokta", {klasor_a, {"a/../b", G::dosya, "x"}}},
        RedSatiri{"MutlakYol", {{"@/disari", G::dosya, "x"}}},
        RedSatiri{"MutlakUzerineYazma", {{"@/gizli", G::dosya, "ele geçirildi"}}},
        RedSatiri{"MutlakBag", {{"bag", G::sembolik_bag, "@/gizli"}}},
        RedSatiri{"MutlakSistemBagi", {{"bag", G::sembolik_bag, "/etc/passwd"}}},
        RedSatiri{"UsteBag", {{"bag", G::sembolik_bag, "../gizli"}}},
        RedSatiri{"DerindenUsteBag", {klasor_a, {"a/bag", G::sembolik_bag, "../../gizli"}}},
        RedSatiri{"DolambacliBag", {klasor_a, {"a/bag", G::sembolik_bag, "../a/../../gizli"}}},
        // Each link alone stays inside by its text; together they lead out.
        RedSatiri{"NoktayaBagUzerindenCikis",
                  {{"nokta", G::sembolik_bag, "."}, {"kacis", G::sembolik_bag, "nokta/../gizli"}}},
        RedSatiri{"BagUzerindenYazma",
                  {{"bag", G::sembolik_bag, "nokta"}, {"nokta", G::sembolik_bag, "."}, {"bag/../gizli", G::dosya, "x"}}},
        RedSatiri{"BagKlasorUzerindenYazma", {{"ic", G::klasor}, {"bag", G::sembolik_bag, "ic"}, {"bag/dosya", G::dosya, "x"}}},
        RedSatiri{"DisariSabitBag", {{"kopya", G::sabit_bag, "@/gizli"}}},
        RedSatiri{"UsteSabitBag", {{"kopya", G::sabit_bag, "../gizli"}}},
        RedSatiri{"OlmayanaSabitBag", {{"kopya", G::sabit_bag, "yok"}}},
        RedSatiri{"BagUzerindenSabitBag",
                  {{"nokta", G::sembolik_bag, "."}, {"ic", G::sembolik_bag, "nokta/.."}, {"kopya", G::sabit_bag, "ic/gizli"}}},
        RedSatiri{"KarakterAygiti", {{"null", G::karakter_aygiti}}},
        RedSatiri{"Fifo", {{"boru", G::fifo}}},
        RedSatiri{"IkiKez", {{"dosya", G::dosya, "bir"}, {"./dosya", G::dosya, "iki"}}}),
    [](const auto& bilgi) { return std::string(bilgi.param.ad); });

// Three kinds of broken input: bytes with no gzip header, a real archive cut in half so its
// compressed stream never ends, and no bytes at all, which must be an error and not an empty tree.
TEST_F(Arsiv, GarbageAndTruncatedArchivesAreErrors) {
  std::string cop(1000, 'x');
  EXPECT_FALSE(arsiv_ac(baytlar(cop), hedef_));
  auto paket = arsiv_yap({{"bin/", G::klasor}, {"bin/morvellan", G::dosya, std::string(100000, 'a')}});
  EXPECT_FALSE(arsiv_ac(baytlar(paket.substr(0, paket.size() / 2)), hedef_));
  EXPECT_FALSE(arsiv_ac({}, hedef_));
}

}  // namespace
