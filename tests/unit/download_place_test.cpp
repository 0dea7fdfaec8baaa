// The claimed place of a download: exclusive claim, private writing place, completion, release.
#include "platform/web/download_place.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using morvellan::platform::DownloadPlace;

namespace {

using morvellan::test::TempDir;
using morvellan::test::write_file;

std::string read_file(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::set<std::string> content(const fs::path& dir_path) {
  std::set<std::string> names;
  for (const auto& g : fs::directory_iterator(dir_path)) names.insert(g.path().filename().string());
  return names;
}

// A symbolic link at `link`; false where the system makes none. MinGW's std::filesystem can't
// make one: Windows' own call does, and Wine 8's reports success without making anything.
bool make_symlink(const fs::path& target, const fs::path& link) {
#ifdef _WIN32
  return CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
         GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  fs::create_symlink(target, link);
  return true;
#endif
}

// What the web view does with its destination: a working file beside it, renamed on completion.
void write_like_web_view(const std::string& path, const std::string& data) {
  write_file(path, "");
  write_file(path + ".wkdownload", data);
  fs::rename(path + ".wkdownload", path);
}

TEST(DownloadPlace, ClaimHoldsTheNameAndTheWebViewWritesBesideIt) {
  TempDir k;
  auto target = (k.path / "rapor.pdf").string();
  auto place = DownloadPlace::claim(target);
  ASSERT_TRUE(place) << place.error().message;
  EXPECT_EQ(place->target(), target);
  EXPECT_TRUE(fs::is_regular_file(target));
  EXPECT_EQ(fs::file_size(target), 0u);
  fs::path to_write = place->write_path();
  EXPECT_FALSE(fs::exists(fs::symlink_status(to_write)));
  EXPECT_TRUE(fs::is_directory(to_write.parent_path()));
  EXPECT_EQ(to_write.parent_path().parent_path(), k.path);
  EXPECT_EQ(to_write.parent_path().filename().string().front(), '.');

  // A second download can't be given the same name.
  EXPECT_FALSE(DownloadPlace::claim(target));
  EXPECT_TRUE(fs::is_regular_file(target));
}

TEST(DownloadPlace, CompletedFileTakesTheNameAndNothingElseIsLeft) {
  TempDir k;
  auto target = (k.path / "rapor.pdf").string();
  auto place = DownloadPlace::claim(target);
  ASSERT_TRUE(place);
  write_like_web_view(place->write_path(), "yeni içerik");
  ASSERT_TRUE(place->complete());
  place->release();
  EXPECT_EQ(read_file(target), "yeni içerik");
  EXPECT_EQ(content(k.path), std::set<std::string>{"rapor.pdf"});
}

TEST(DownloadPlace, ReleasedUnfinishedLeavesNoFile) {
  for (bool explicitly : {true, false}) {
    TempDir k;
    {
      auto place = DownloadPlace::claim((k.path / "yarim.pdf").string());
      ASSERT_TRUE(place);
      write_file(place->write_path(), "yarım");
      write_file(place->write_path() + ".wkdownload", "yarım");
      if (explicitly) place->release();
    }
    EXPECT_TRUE(content(k.path).empty()) << (explicitly ? "released" : "destroyed");
  }
}

TEST(DownloadPlace, NothingWrittenDoesNotComplete) {
  TempDir k;
  auto place = DownloadPlace::claim((k.path / "bos.pdf").string());
  ASSERT_TRUE(place);
  EXPECT_FALSE(place->complete());
  place->release();
  EXPECT_TRUE(content(k.path).empty());
}

TEST(DownloadPlace, NeverClaimsWhatExists) {
  TempDir k;
  write_file(k.path / "dosya.pdf", "kullanıcının");
  fs::create_directory(k.path / "klasor.pdf");
  auto before = content(k.path);
  for (const char* name : {"dosya.pdf", "klasor.pdf"})
    EXPECT_FALSE(DownloadPlace::claim((k.path / name).string())) << name;
  EXPECT_EQ(content(k.path), before);
  EXPECT_EQ(read_file(k.path / "dosya.pdf"), "kullanıcının");
}

TEST(DownloadPlace, NeverClaimsALink) {
  TempDir k;
  write_file(k.path / ".hedef", "hedef");
  if (!make_symlink(k.path / ".hedef", k.path / "bag.pdf") || !make_symlink(k.path / "disari", k.path / "bos-bag.pdf"))
    GTEST_SKIP() << "this system makes no symbolic links";
  auto before = content(k.path);
  for (const char* name : {"bag.pdf", "bos-bag.pdf"})
    EXPECT_FALSE(DownloadPlace::claim((k.path / name).string())) << name;
  EXPECT_EQ(content(k.path), before);
  EXPECT_EQ(read_file(k.path / ".hedef"), "hedef");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(k.path / "bos-bag.pdf")));
  EXPECT_FALSE(fs::exists(k.path / "disari")) << "a link that leads nowhere must not be followed";
}

TEST(DownloadPlace, AClaimTakenOverByAnotherFileIsNeitherReplacedNorRemoved) {
  TempDir k;
  auto target = (k.path / "rapor.pdf").string();
  auto place = DownloadPlace::claim(target);
  ASSERT_TRUE(place);
  write_like_web_view(place->write_path(), "indirilen");
  fs::remove(target);
  write_file(target, "başkasının");
  EXPECT_FALSE(place->complete());
  place->release();
  EXPECT_EQ(read_file(target), "başkasının");
  EXPECT_EQ(content(k.path), std::set<std::string>{"rapor.pdf"});
}

TEST(DownloadPlace, MovedClaimIsReleasedOnce) {
  TempDir k;
  auto target = (k.path / "rapor.pdf").string();
  auto place = DownloadPlace::claim(target);
  ASSERT_TRUE(place);
  DownloadPlace moved = std::move(*place);
  place->release();  // the moved-from one owns nothing
  EXPECT_TRUE(fs::is_regular_file(target));
  write_like_web_view(moved.write_path(), "veri");
  ASSERT_TRUE(moved.complete());
  moved.release();
  EXPECT_EQ(read_file(target), "veri");
}

TEST(DownloadPlace, UnwritableFolderIsAnError) {
  TempDir k;
  auto place = DownloadPlace::claim((k.path / "yok" / "rapor.pdf").string());
  ASSERT_FALSE(place);
  EXPECT_NE(place.error().message.find("rapor.pdf"), std::string::npos);
}

}  // namespace
