/*
 * Tests paketi_kur on a real directory tree in a temporary folder: a good package replaces the
 * whole tree and keeps the old one beside it until eski_kurulumu_temizle, while a refused one
 * leaves the installed tree as it was. Trees are compared as maps from path to contents, taken
 * before and after. Two tests fork a child, one to install without write permission and one to be
 * killed in the middle of installing. The last table covers how kurulum_yeri derives the prefix
 * from the program's path.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <ostream>
#include <string>
#include <thread>

#include "guncelleme_arsiv_yardimcisi.hpp"
#include "platform/guncelleme/kurulum.hpp"

namespace {

namespace fs = std::filesystem;
using morvellan::platform::eski_kurulum_yolu;
using morvellan::platform::eski_kurulumu_temizle;
using morvellan::platform::kurulum_yeri;
using morvellan::platform::KurulumYeri;
using morvellan::platform::paketi_kur;
using morvellan::test::arsiv_yap;
using morvellan::test::baytlar;
using morvellan::test::Girdi;
using G = morvellan::test::GirdiTuru;

// An unreadable or absent file gives an empty string.
std::string oku(const fs::path& yol) {
  std::ifstream d(yol, std::ios::binary);
  std::ostringstream s;
  s << d.rdbuf();
  return s.str();
}

// The tree as path → contents (links as "-> target"), to compare trees byte for byte.
std::map<std::string, std::string> agac(const fs::path& kok) {
  std::map<std::string, std::string> s;
  for (auto it = fs::recursive_directory_iterator(kok); it != fs::recursive_directory_iterator(); ++it) {
    auto ad = it->path().lexically_relative(kok).string();
    // Links are tested first: is_directory follows them, so a link to a folder would otherwise be
    // recorded as a folder.
    if (it->is_symlink()) s[ad] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_directory()) s[ad] = "/";
    else s[ad] = oku(it->path());
  }
  return s;
}

// The version text appears in three files, so a tree mixed from two versions matches neither.
// dolgu pads two of them with different characters to make unpacking take longer.
std::vector<Girdi> surum_agaci(const std::string& surum, std::size_t dolgu = 0) {
  return {{"bin/", G::klasor},
          {"bin/morvellan", G::dosya, "#!/bin/sh\necho " + surum + "\n", 0755},
          {"share/", G::klasor},
          {"share/morvellan/", G::klasor},
          {"share/morvellan/surum", G::dosya, surum + std::string(dolgu, '.')},
          {"share/morvellan/ikinci", G::dosya, surum + std::string(dolgu, '-')}};
}

void yaz(const fs::path& yol, const std::string& icerik) {
  fs::create_directories(yol.parent_path());
  std::ofstream(yol, std::ios::binary) << icerik;
}

class Kurulum : public testing::Test {
 protected:
  void SetUp() override {
    std::string sablon = (fs::temp_directory_path() / "kurulum-XXXXXX").string();
    ASSERT_NE(mkdtemp(sablon.data()), nullptr);
    taban_ = sablon;
    // mkdtemp creates the folder for its owner alone; with 0755 the child that gives up root can
    // still read the tree and is stopped only at writing.
    fs::permissions(taban_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    yer_ = *kurulum_yeri(taban_ / "morvellan" / "bin" / "morvellan");
    yaz(yer_.calistirilabilir, "#!/bin/sh\necho 3.1.0\n");
    fs::permissions(yer_.calistirilabilir, fs::perms::owner_exec, fs::perm_options::add);
    yaz(yer_.kok / "share/morvellan/surum", "3.1.0");
    // Present only in the old tree, which tells a replaced tree from a merged one.
    yaz(yer_.kok / "share/morvellan/eskide-kalan", "yalnız eskide");
    // Taken last, once the old installation is complete.
    eski_agac_ = agac(yer_.kok);
  }
  void TearDown() override { fs::remove_all(taban_); }

  // Only the install tree, and what the install keeps, beside it.
  std::set<std::string> yanindakiler() {
    std::set<std::string> s;
    for (const auto& e : fs::directory_iterator(taban_)) s.insert(e.path().filename().string());
    return s;
  }

  fs::path taban_;
  KurulumYeri yer_;
  std::map<std::string, std::string> eski_agac_;
};

TEST_F(Kurulum, SwapsTheTreeAndKeepsTheOldOneUntilCleanUp) {
  auto paket = arsiv_yap(surum_agaci("3.2.0"));
  auto r = paketi_kur(baytlar(paket), yer_);
  ASSERT_TRUE(r) << r.error().mesaj;

  EXPECT_EQ(oku(yer_.calistirilabilir), "#!/bin/sh\necho 3.2.0\n");
  EXPECT_EQ(oku(yer_.kok / "share/morvellan/surum"), "3.2.0");
  EXPECT_FALSE(fs::exists(yer_.kok / "share/morvellan/eskide-kalan"));  // a replaced tree, not a merge
  // The old tree must survive byte for byte, the extra file included.
  EXPECT_EQ(agac(eski_kurulum_yolu(yer_)), eski_agac_);
  EXPECT_EQ(yanindakiler(), (std::set<std::string>{"morvellan", "morvellan.eski"}));

  eski_kurulumu_temizle(yer_);
  EXPECT_EQ(yanindakiler(), (std::set<std::string>{"morvellan"}));
  EXPECT_EQ(oku(yer_.kok / "share/morvellan/surum"), "3.2.0");
}

// After two updates the kept tree is 3.2.0 and no longer 3.1.0: one earlier version is held, the
// latest.
TEST_F(Kurulum, ASecondUpdateReplacesTheKeptTree) {
  ASSERT_TRUE(paketi_kur(baytlar(arsiv_yap(surum_agaci("3.2.0"))), yer_));
  auto ara = agac(yer_.kok);
  auto r = paketi_kur(baytlar(arsiv_yap(surum_agaci("3.3.0"))), yer_);
  ASSERT_TRUE(r) << r.error().mesaj;
  EXPECT_EQ(oku(yer_.kok / "share/morvellan/surum"), "3.3.0");
  EXPECT_EQ(agac(eski_kurulum_yolu(yer_)), ara);
}

// hazirla may change the installed tree before the install; beklenen is a piece of the expected
// error.
struct KurulumRedSatiri {
  const char* ad;
  std::function<void(const KurulumYeri&)> hazirla;
  std::vector<Girdi> paket;
  const char* beklenen;
};

void PrintTo(const KurulumRedSatiri& satir, std::ostream* os) { *os << satir.ad; }

class KurulumRed : public Kurulum, public testing::WithParamInterface<KurulumRedSatiri> {};

TEST_P(KurulumRed, LeavesTheInstalledTreeAsItWas) {
  GetParam().hazirla(yer_);
  // Taken after hazirla, which may have added files, so eski_agac_ would not do here.
  auto once = agac(yer_.kok);
  auto r = paketi_kur(baytlar(arsiv_yap(GetParam().paket)), yer_);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().mesaj.find(GetParam().beklenen), std::string::npos) << r.error().mesaj;
  EXPECT_EQ(agac(yer_.kok), once);
  EXPECT_EQ(yanindakiler(), (std::set<std::string>{"morvellan"}));  // the unpacking folder is gone too
}

auto hicbir_sey = [](const KurulumYeri&) {};

// Takes the list by value, so the caller's tree stays as it was and the extra entry comes last.
std::vector<Girdi> eklenmis(std::vector<Girdi> g, Girdi ek) {
  g.push_back(std::move(ek));
  return g;
}

// The whole prefix gets swapped, so a prefix or bin folder holding other files is refused before
// they could vanish. The package must bring bin/morvellan as an executable regular file: mode 0644
// or a link to a real program fails. "KacanYol" puts its bad entry after a complete tree, so the
// refusal comes late. "BosPaket" is a readable archive that simply lacks the program.
INSTANTIATE_TEST_SUITE_P(
    Tablo, KurulumRed,
    testing::Values(
        KurulumRedSatiri{"PaylasilanOnEk", [](const KurulumYeri& y) { yaz(y.kok / "include/baska.h", "x"); },
                         surum_agaci("3.2.0"), "başka dosyalar"},
        KurulumRedSatiri{"BinKlasorundeBaskaProgram",
                         [](const KurulumYeri& y) { yaz(y.kok / "bin/baska-arac", "x"); }, surum_agaci("3.2.0"),
                         "başka dosyalar"},
        KurulumRedSatiri{"ProgramYok", hicbir_sey,
                         {{"bin/", G::klasor}, {"share/", G::klasor}, {"share/x", G::dosya, "x"}}, "bin/morvellan"},
        KurulumRedSatiri{"ProgramCalistirilamaz", hicbir_sey,
                         {{"bin/", G::klasor}, {"bin/morvellan", G::dosya, "x", 0644}, {"share/", G::klasor}},
                         "bin/morvellan"},
        KurulumRedSatiri{"ProgramBag", hicbir_sey,
                         {{"bin/", G::klasor}, {"bin/gercek", G::dosya, "x", 0755},
                          {"bin/morvellan", G::sembolik_bag, "gercek"}, {"share/", G::klasor}},
                         "bin/morvellan"},
        KurulumRedSatiri{"KacanYol", hicbir_sey, eklenmis(surum_agaci("3.2.0"), {"../disari", G::dosya, "x"}),
                         "dışına"},
        KurulumRedSatiri{"BosPaket", hicbir_sey, {}, "bin/morvellan"}),
    [](const auto& bilgi) { return std::string(bilgi.param.ad); });

TEST_F(Kurulum, GarbageIsRefusedBeforeTheTreeIsTouched) {
  std::string cop(5000, 'z');
  EXPECT_FALSE(paketi_kur(baytlar(cop), yer_));
  EXPECT_EQ(agac(yer_.kok), eski_agac_);
  EXPECT_EQ(yanindakiler(), (std::set<std::string>{"morvellan"}));
}

TEST_F(Kurulum, ATreeThatIsNotWritableIsAClearError) {
  auto paket = arsiv_yap(surum_agaci("3.2.0"));
  // Root may write anywhere: run the install as an ordinary user in a child process.
  int boru[2];
  // The child's result comes back as text through the pipe, since assertions made in the child
  // would not reach this process.
  ASSERT_EQ(pipe(boru), 0);
  pid_t cocuk = fork();
  ASSERT_GE(cocuk, 0);
  if (cocuk == 0) {
    close(boru[0]);
    // The group goes first: once the user ID is dropped, the process may no longer change its
    // group. Exit code 2 marks a failed drop.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    // For an ordinary user, who owns the folder, this removes write permission. For a child that
    // gave up root the call fails without effect, and the root-owned 0755 folder already refuses
    // its writes.
    if (geteuid() != 0) chmod(taban_.c_str(), 0555);
    auto r = paketi_kur(baytlar(paket), yer_);
    std::string metin = r ? "BASARILI" : r.error().mesaj;
    (void)!write(boru[1], metin.data(), metin.size());
    // _exit leaves without running the fixture's TearDown or the rest of the test program in the
    // child.
    _exit(0);
  }
  // The parent's copy of the write end must be closed, or the read loop would never see the end of
  // the data.
  close(boru[1]);
  std::string metin;
  char tampon[512];
  for (ssize_t n; (n = read(boru[0], tampon, sizeof tampon)) > 0;) metin.append(tampon, static_cast<size_t>(n));
  close(boru[0]);
  int durum = 0;
  waitpid(cocuk, &durum, 0);
  // Restores write permission so that TearDown can delete the folder.
  chmod(taban_.c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(durum) && WEXITSTATUS(durum) == 0);
  EXPECT_NE(metin.find("yazma izni yok"), std::string::npos) << metin;
  EXPECT_NE(metin.find("paket yöneticisiyle"), std::string::npos) << metin;
  EXPECT_EQ(agac(yer_.kok), eski_agac_);
}

TEST_F(Kurulum, AKillAtAnyMomentLeavesACompleteTree) {
  // Installs alternate between two versions in a child that is killed at staggered moments;
  // whenever it dies, <prefix> must hold one whole version, and the clean-up must leave a tree
  // that the next install can replace.
  constexpr std::size_t dolgu = 4 << 20;
  // dolgu is 4 * 1048576 = 4194304 bytes, so each tree holds about 8 MiB and an install lasts long
  // enough to be interrupted. Both archives are built before the fork, so the child starts
  // installing at once.
  const auto a = arsiv_yap(surum_agaci("A", dolgu));
  const auto b = arsiv_yap(surum_agaci("B", dolgu));
  // Mirrors surum_agaci entry by entry; a change there has to be made here too.
  auto beklenen = [&](const std::string& surum) {
    return std::map<std::string, std::string>{{"bin", "/"},
                                              {"bin/morvellan", "#!/bin/sh\necho " + surum + "\n"},
                                              {"share", "/"},
                                              {"share/morvellan", "/"},
                                              {"share/morvellan/surum", surum + std::string(dolgu, '.')},
                                              {"share/morvellan/ikinci", surum + std::string(dolgu, '-')}};
  };
  // "eski" is allowed because an early kill may come before the first swap.
  const std::map<std::string, std::map<std::string, std::string>> butun_agaclar = {
      {"eski", eski_agac_}, {"A", beklenen("A")}, {"B", beklenen("B")}};
  // Names the complete tree that matches exactly, or returns "yarım" when none does.
  auto hangisi = [&] {
    auto simdiki = agac(yer_.kok);
    for (const auto& [ad, butun] : butun_agaclar)
      if (simdiki == butun) return ad;
    return std::string("yarım");
  };
  for (int tur = 0; tur < 12; ++tur) {
    pid_t cocuk = fork();
    ASSERT_GE(cocuk, 0);
    if (cocuk == 0) {
      // The loop has no end, so the child never returns into the test; even rounds install A, odd
      // ones B.
      for (int i = 0;; ++i) (void)paketi_kur(baytlar(i % 2 ? b : a), yer_);
    }
    // The delays run from 15 ms to 15 + 37 * 11 = 422 ms, which spreads the kills over different
    // stages of an install.
    std::this_thread::sleep_for(std::chrono::milliseconds(15 + 37 * tur));
    kill(cocuk, SIGKILL);
    // Waits until the child is really gone, so nothing writes to the tree while it is being
    // compared.
    waitpid(cocuk, nullptr, 0);
    EXPECT_NE(hangisi(), "yarım") << "after kill " << tur;
    // The clean-up has to remove the kept tree and also whatever a broken-off unpacking left
    // beside the prefix.
    eski_kurulumu_temizle(yer_);
    EXPECT_EQ(yanindakiler(), (std::set<std::string>{"morvellan"})) << "kill " << tur;
  }
  // After all the kills, an ordinary install must still go through.
  auto r = paketi_kur(baytlar(arsiv_yap(surum_agaci("3.2.0"))), yer_);
  EXPECT_TRUE(r) << r.error().mesaj;
}

struct YerSatiri {
  const char* calistirilabilir;
  const char* kok;  // nullptr: refused
};

class KurulumYeriTablosu : public testing::TestWithParam<YerSatiri> {};

TEST_P(KurulumYeriTablosu, PrefixComesFromBin) {
  auto y = kurulum_yeri(GetParam().calistirilabilir);
  if (!GetParam().kok) {
    EXPECT_FALSE(y);
    return;
  }
  ASSERT_TRUE(y) << y.error().mesaj;
  EXPECT_EQ(y->kok, GetParam().kok);
  EXPECT_EQ(y->calistirilabilir, GetParam().calistirilabilir);
}

// The prefix is what stands before "/bin/morvellan". Refused are a program directly in "/bin",
// whose prefix would be the root folder, a build tree where the folder is "src", a relative path,
// and "sbin", which only resembles "bin".
INSTANTIATE_TEST_SUITE_P(Tablo, KurulumYeriTablosu,
                         testing::Values(YerSatiri{"/opt/morvellan/bin/morvellan", "/opt/morvellan"},
                                         YerSatiri{"/home/k/.local/opt/morvellan/bin/morvellan",
                                                   "/home/k/.local/opt/morvellan"},
                                         YerSatiri{"/bin/morvellan", nullptr},
                                         YerSatiri{"/work/main/build/x/src/morvellan", nullptr},
                                         YerSatiri{"bin/morvellan", nullptr},
                                         YerSatiri{"/opt/morvellan/sbin/morvellan", nullptr}));

}  // namespace
