// The claimed place of a download: exclusive claim, private writing place, completion, release.
#include "gecici_klasor.hpp"
#include "platform/indirme_yeri.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using morvellan::platform::IndirmeYeri;

namespace {

using morvellan::test::dosya_yaz;
using morvellan::test::GeciciKlasor;

std::string oku(const fs::path& yol) {
  std::ifstream f(yol, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Lists the names directly inside the folder, hidden ones included, so a leftover writing folder
// shows up. A set makes the comparison independent of the order in which the file system returns
// them.
std::set<std::string> icerik(const fs::path& klasor) {
  std::set<std::string> adlar;
  for (const auto& g : fs::directory_iterator(klasor)) adlar.insert(g.path().filename().string());
  return adlar;
}

// What the web view does with its destination: a working file beside it, renamed on completion.
void web_gorunumu_gibi_yaz(const std::string& yol, const std::string& veri) {
  // The empty file comes first and the rename then replaces it, so the destination exists before
  // its data is complete. The parent folder must already be there, as nothing here creates it.
  dosya_yaz(yol, "");
  dosya_yaz(yol + ".wkdownload", veri);
  fs::rename(yol + ".wkdownload", yol);
}

// A claim has two parts: an empty file that holds the final name, and a hidden folder beside it in
// which the web view writes. The path to write to must not exist yet, but its folder must.
TEST(IndirmeYeri, ClaimHoldsTheNameAndTheWebViewWritesBesideIt) {
  GeciciKlasor k;
  auto hedef = (k.yol / "rapor.pdf").string();
  auto yer = IndirmeYeri::ayir(hedef);
  ASSERT_TRUE(yer) << yer.error().mesaj;
  EXPECT_EQ(yer->hedef(), hedef);
  EXPECT_TRUE(fs::is_regular_file(hedef));
  EXPECT_EQ(fs::file_size(hedef), 0u);
  fs::path yazilacak = yer->yazilacak_yol();
  // symlink_status does not follow links, so even a link that leads nowhere would count as
  // existing here.
  EXPECT_FALSE(fs::exists(fs::symlink_status(yazilacak)));
  EXPECT_TRUE(fs::is_directory(yazilacak.parent_path()));
  // The writing folder sits directly in the target's folder, normally on the same file system,
  // where a finished file can be renamed into place without copying.
  EXPECT_EQ(yazilacak.parent_path().parent_path(), k.yol);
  EXPECT_EQ(yazilacak.parent_path().filename().string().front(), '.');

  // A second download can't be given the same name.
  EXPECT_FALSE(IndirmeYeri::ayir(hedef));
  // The refused second claim must leave the first one's placeholder alone.
  EXPECT_TRUE(fs::is_regular_file(hedef));
}

// The order is write, tamamla(), birak(). Listing the folder afterwards proves that the
// placeholder was replaced and the hidden writing folder is gone.
TEST(IndirmeYeri, CompletedFileTakesTheNameAndNothingElseIsLeft) {
  GeciciKlasor k;
  auto hedef = (k.yol / "rapor.pdf").string();
  auto yer = IndirmeYeri::ayir(hedef);
  ASSERT_TRUE(yer);
  web_gorunumu_gibi_yaz(yer->yazilacak_yol(), "yeni içerik");
  ASSERT_TRUE(yer->tamamla());
  yer->birak();
  EXPECT_EQ(oku(hedef), "yeni içerik");
  EXPECT_EQ(icerik(k.yol), std::set<std::string>{"rapor.pdf"});
}

TEST(IndirmeYeri, ReleasedUnfinishedLeavesNoFile) {
  // Runs once with an explicit birak() and once with the destructor alone; both must clean up
  // alike.
  for (bool acikca : {true, false}) {
    GeciciKlasor k;
    {
      // The claim lives in an inner block, so it is destroyed before the folder is checked and
      // before the temporary folder itself goes.
      auto yer = IndirmeYeri::ayir((k.yol / "yarim.pdf").string());
      ASSERT_TRUE(yer);
      dosya_yaz(yer->yazilacak_yol(), "yarım");
      // A download stopped midway can leave the working file next to the destination, so release
      // has to clear both from the writing folder.
      dosya_yaz(yer->yazilacak_yol() + ".wkdownload", "yarım");
      if (acikca) yer->birak();
    }
    EXPECT_TRUE(icerik(k.yol).empty()) << (acikca ? "released" : "destroyed");
  }
}

// The placeholder already exists under the final name, but an empty placeholder must not pass for
// a finished download: tamamla() fails when nothing was written.
TEST(IndirmeYeri, NothingWrittenDoesNotComplete) {
  GeciciKlasor k;
  auto yer = IndirmeYeri::ayir((k.yol / "bos.pdf").string());
  ASSERT_TRUE(yer);
  EXPECT_FALSE(yer->tamamla());
  yer->birak();
  EXPECT_TRUE(icerik(k.yol).empty());
}

TEST(IndirmeYeri, NeverClaimsWhatExists) {
  GeciciKlasor k;
  dosya_yaz(k.yol / "dosya.pdf", "kullanıcının");
  fs::create_directory(k.yol / "klasor.pdf");
  dosya_yaz(k.yol / ".hedef", "hedef");
  // "bag.pdf" leads to an existing file, while "bos-bag.pdf" leads to "disari", which doesn't
  // exist. Opening the latter for creation through the link would make a file at "disari".
  fs::create_symlink(k.yol / ".hedef", k.yol / "bag.pdf");
  fs::create_symlink(k.yol / "disari", k.yol / "bos-bag.pdf");
  // Taken after the setup, so the comparison below also catches a placeholder or writing folder
  // left by a refused claim.
  auto once = icerik(k.yol);
  for (const char* ad : {"dosya.pdf", "klasor.pdf", "bag.pdf", "bos-bag.pdf"})
    EXPECT_FALSE(IndirmeYeri::ayir((k.yol / ad).string())) << ad;
  EXPECT_EQ(icerik(k.yol), once);
  EXPECT_EQ(oku(k.yol / "dosya.pdf"), "kullanıcının");
  EXPECT_EQ(oku(k.yol / ".hedef"), "hedef");
  EXPECT_TRUE(fs::is_symlink(k.yol / "bos-bag.pdf"));
  EXPECT_FALSE(fs::exists(k.yol / "disari")) << "a link that leads nowhere must not be followed";
}

TEST(IndirmeYeri, AClaimTakenOverByAnotherFileIsNeitherReplacedNorRemoved) {
  GeciciKlasor k;
  auto hedef = (k.yol / "rapor.pdf").string();
  auto yer = IndirmeYeri::ayir(hedef);
  ASSERT_TRUE(yer);
  web_gorunumu_gibi_yaz(yer->yazilacak_yol(), "indirilen");
  // The placeholder is swapped for another file of the same name, so the path alone can't tell
  // whether the claim still holds. Completion must fail, and release must drop the downloaded data
  // but keep the other file.
  fs::remove(hedef);
  dosya_yaz(hedef, "başkasının");
  EXPECT_FALSE(yer->tamamla());
  yer->birak();
  EXPECT_EQ(oku(hedef), "başkasının");
  EXPECT_EQ(icerik(k.yol), std::set<std::string>{"rapor.pdf"});
}

TEST(IndirmeYeri, MovedClaimIsReleasedOnce) {
  GeciciKlasor k;
  auto hedef = (k.yol / "rapor.pdf").string();
  auto yer = IndirmeYeri::ayir(hedef);
  ASSERT_TRUE(yer);
  // Moves the claim out from inside `yer`, which still holds a moved-from object, so calling
  // birak() on it is valid and must do nothing. Otherwise the placeholder checked below would be
  // gone.
  IndirmeYeri tasinan = std::move(*yer);
  yer->birak();  // the moved-from one owns nothing
  EXPECT_TRUE(fs::is_regular_file(hedef));
  web_gorunumu_gibi_yaz(tasinan.yazilacak_yol(), "veri");
  ASSERT_TRUE(tasinan.tamamla());
  tasinan.birak();
  EXPECT_EQ(oku(hedef), "veri");
}

TEST(IndirmeYeri, UnwritableFolderIsAnError) {
  GeciciKlasor k;
  // The parent folder "yok" was never made, which fails even for root, whom permission bits don't
  // stop. The error must name the file.
  auto yer = IndirmeYeri::ayir((k.yol / "yok" / "rapor.pdf").string());
  ASSERT_FALSE(yer);
  EXPECT_NE(yer.error().mesaj.find("rapor.pdf"), std::string::npos);
}

// The Downloads folder comes from the XDG user folders, which GLib reads once: each case runs
// in a process of its own, with a home folder of its own holding "Indirilenler/" and "dosya".
void klasor_durumu(const std::string& satir, const std::optional<std::string>& beklenen) {
  // Kept outside the block so that the home folder is destroyed before std::exit, which skips the
  // destructors of locals.
  std::optional<std::string> klasor;
  {
    GeciciKlasor ev;
    fs::create_directories(ev.yol / ".config");
    fs::create_directory(ev.yol / "Indirilenler");
    dosya_yaz(ev.yol / "dosya", "x");
    if (!satir.empty()) dosya_yaz(ev.yol / ".config" / "user-dirs.dirs", satir + "\n");
    setenv("HOME", ev.yol.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (ev.yol / ".config").c_str(), 1);
    klasor = morvellan::platform::indirilenler_klasoru();
    // Shortens the changing temporary path to "~" so it can be compared with a fixed text.
    if (klasor && klasor->starts_with(ev.yol.string() + "/")) klasor = "~" + klasor->substr(ev.yol.string().size());
  }
  std::exit(klasor == beklenen ? 0 : 1);
}

TEST(IndirilenlerKlasoruDeathTest, ComesFromTheUserFoldersAndMustBeAFolder) {
  // Each child starts the program afresh, so no case sees user folders that GLib read for another.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(klasor_durumu("XDG_DOWNLOAD_DIR=\"$HOME/Indirilenler\"", "~/Indirilenler"),
              ::testing::ExitedWithCode(0), "");
  // A configured folder that is missing, or is a file as in the next case, gives no result; no
  // other folder stands in for it.
  EXPECT_EXIT(klasor_durumu("XDG_DOWNLOAD_DIR=\"$HOME/Yok\"", std::nullopt), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(klasor_durumu("XDG_DOWNLOAD_DIR=\"$HOME/dosya\"", std::nullopt), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(klasor_durumu("", std::nullopt), ::testing::ExitedWithCode(0), "");
}

}  // namespace
