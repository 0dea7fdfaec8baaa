// The claimed place of a download: exclusive claim, private writing place, completion, release.
#include "platform/web/download_place.hpp"
#include "temp_dir.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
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

// Reads in binary so the bytes come back unchanged. A file that can't be opened gives an empty
// string, so comparing with non-empty text also proves that the file is there.
std::string read_file(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Looks at one level only, but hidden entries count, so a private folder left behind shows up in
// the comparisons. A set makes the order of the directory listing irrelevant.
std::set<std::string> content(const fs::path& dir_path) {
  std::set<std::string> names;
  for (const auto& g : fs::directory_iterator(dir_path)) names.insert(g.path().filename().string());
  return names;
}

// What the web view does with its destination: a working file beside it, renamed on completion.
void write_like_web_view(const std::string& path, const std::string& data) {
  // The destination exists, empty, before the data does; the rename then replaces it in one step,
  // as POSIX rename does with an existing file.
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
  // symlink_status doesn't follow links, so even a dangling link at the writing path would count
  // as something already there.
  EXPECT_FALSE(fs::exists(fs::symlink_status(to_write)));
  EXPECT_TRUE(fs::is_directory(to_write.parent_path()));
  // With the private folder directly inside the target's folder, the finished file can be renamed
  // onto the target without crossing file systems.
  EXPECT_EQ(to_write.parent_path().parent_path(), k.path);
  EXPECT_EQ(to_write.parent_path().filename().string().front(), '.');

  // A second download can't be given the same name.
  EXPECT_FALSE(DownloadPlace::claim(target));
  // The refused second claim must not take the first one's placeholder away with it.
  EXPECT_TRUE(fs::is_regular_file(target));
}

TEST(DownloadPlace, CompletedFileTakesTheNameAndNothingElseIsLeft) {
  TempDir k;
  auto target = (k.path / "rapor.pdf").string();
  auto place = DownloadPlace::claim(target);
  ASSERT_TRUE(place);
  write_like_web_view(place->write_path(), "yeni içerik");
  ASSERT_TRUE(place->complete());
  // Releasing after completion has to clear away the private folder while leaving the finished
  // file, which now stands under the claimed name.
  place->release();
  EXPECT_EQ(read_file(target), "yeni içerik");
  EXPECT_EQ(content(k.path), std::set<std::string>{"rapor.pdf"});
}

TEST(DownloadPlace, ReleasedUnfinishedLeavesNoFile) {
  // A claim can end in two ways: by an explicit release(), or by the destructor at the end of the
  // inner block. Both must clean up alike.
  for (bool explicitly : {true, false}) {
    TempDir k;
    {
      auto place = DownloadPlace::claim((k.path / "yarim.pdf").string());
      ASSERT_TRUE(place);
      write_file(place->write_path(), "yarım");
      // Leaves two files in the private folder, the destination and the working file, so cleaning
      // up has to deal with more than the path it handed out.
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
  // Nothing was created at write_path(), so there is no file to put in place; success here would
  // pass off the empty placeholder as a finished download.
  EXPECT_FALSE(place->complete());
  place->release();
  EXPECT_TRUE(content(k.path).empty());
}

TEST(DownloadPlace, NeverClaimsWhatExists) {
  TempDir k;
  write_file(k.path / "dosya.pdf", "kullanıcının");
  fs::create_directory(k.path / "klasor.pdf");
  write_file(k.path / ".hedef", "hedef");
  // Two links: "bag.pdf" leads to an existing file, "bos-bag.pdf" to "disari", which doesn't
  // exist. Opening the second for creation while following links would create "disari".
  fs::create_symlink(k.path / ".hedef", k.path / "bag.pdf");
  fs::create_symlink(k.path / "disari", k.path / "bos-bag.pdf");
  auto before = content(k.path);
  for (const char* name : {"dosya.pdf", "klasor.pdf", "bag.pdf", "bos-bag.pdf"})
    EXPECT_FALSE(DownloadPlace::claim((k.path / name).string())) << name;
  // The listing taken before the claims must match exactly, so a refused claim may not leave a
  // private folder behind either.
  EXPECT_EQ(content(k.path), before);
  EXPECT_EQ(read_file(k.path / "dosya.pdf"), "kullanıcının");
  EXPECT_EQ(read_file(k.path / ".hedef"), "hedef");
  EXPECT_TRUE(fs::is_symlink(k.path / "bos-bag.pdf"));
  EXPECT_FALSE(fs::exists(k.path / "disari")) << "a link that leads nowhere must not be followed";
}

TEST(DownloadPlace, AClaimTakenOverByAnotherFileIsNeitherReplacedNorRemoved) {
  TempDir k;
  auto target = (k.path / "rapor.pdf").string();
  auto place = DownloadPlace::claim(target);
  ASSERT_TRUE(place);
  write_like_web_view(place->write_path(), "indirilen");
  // The name stays the same but now belongs to a different file with its own content. complete()
  // must refuse to replace it, and release() must refuse to delete it.
  fs::remove(target);
  write_file(target, "başkasının");
  EXPECT_FALSE(place->complete());
  place->release();
  EXPECT_EQ(read_file(target), "başkasının");
  // The downloaded data goes away with the private folder; what stays is the other file alone.
  EXPECT_EQ(content(k.path), std::set<std::string>{"rapor.pdf"});
}

TEST(DownloadPlace, MovedClaimIsReleasedOnce) {
  TempDir k;
  auto target = (k.path / "rapor.pdf").string();
  auto place = DownloadPlace::claim(target);
  ASSERT_TRUE(place);
  DownloadPlace moved = std::move(*place);
  // Moving out of *place leaves the wrapper holding a moved-from object, so this call is still
  // valid. If it still acted on the claim, the placeholder checked next would be gone.
  place->release();  // the moved-from one owns nothing
  EXPECT_TRUE(fs::is_regular_file(target));
  write_like_web_view(moved.write_path(), "veri");
  ASSERT_TRUE(moved.complete());
  moved.release();
  EXPECT_EQ(read_file(target), "veri");
}

TEST(DownloadPlace, UnwritableFolderIsAnError) {
  TempDir k;
  // "yok" is never created, so the claim fails for want of a parent folder. The message must still
  // name the file that was asked for.
  auto place = DownloadPlace::claim((k.path / "yok" / "rapor.pdf").string());
  ASSERT_FALSE(place);
  EXPECT_NE(place.error().message.find("rapor.pdf"), std::string::npos);
}

// The Downloads folder comes from the XDG user folders, which GLib reads once: each case runs
// in a process of its own, with a home folder of its own holding "Indirilenler/" and "dosya".
void check_downloads_dir(const std::string& line, const std::optional<std::string>& expected) {
  // Declared outside the block because std::exit doesn't unwind the stack: the block ends first so
  // that TempDir's destructor runs, and the result has to outlive it.
  std::optional<std::string> dir_path;
  {
    TempDir home;
    fs::create_directories(home.path / ".config");
    fs::create_directory(home.path / "Indirilenler");
    write_file(home.path / "dosya", "x");
    // An empty line means no user-dirs.dirs at all, which is a different case from a file with an
    // odd entry.
    if (!line.empty()) write_file(home.path / ".config" / "user-dirs.dirs", line + "\n");
    // Both variables must be set before downloads_dir() is called, since GLib keeps what it read
    // the first time.
    setenv("HOME", home.path.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path / ".config").c_str(), 1);
    dir_path = morvellan::platform::downloads_dir();
    // The trailing slash keeps a sibling such as /tmp/ab from matching a home of /tmp/a. The bare
    // home folder isn't shortened either, so it can't equal an expected "~/..." value.
    if (dir_path && dir_path->starts_with(home.path.string() + "/"))
      dir_path = "~" + dir_path->substr(home.path.string().size());
  }
  // The parent process sees nothing but the exit code, so a match is reported as 0 and a mismatch
  // as 1.
  std::exit(dir_path == expected ? 0 : 1);
}

TEST(DownloadsDirDeathTest, ComesFromTheUserFoldersAndMustBeAFolderOtherThanHome) {
  // The "threadsafe" style runs the test binary afresh for each death test instead of just
  // forking, so no folders cached by GLib carry over from the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(check_downloads_dir("XDG_DOWNLOAD_DIR=\"$HOME/Indirilenler\"", "~/Indirilenler"),
              ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(check_downloads_dir("XDG_DOWNLOAD_DIR=\"$HOME/Yok\"", "~/Downloads"),
              ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(check_downloads_dir("XDG_DOWNLOAD_DIR=\"$HOME/dosya\"", "~/Downloads"),
              ::testing::ExitedWithCode(0), "");
  // What xdg-user-dirs writes once the user deleted the folder.
  EXPECT_EXIT(check_downloads_dir("XDG_DOWNLOAD_DIR=\"$HOME/\"", "~/Downloads"), ::testing::ExitedWithCode(0),
              "");
  EXPECT_EXIT(check_downloads_dir("XDG_DOWNLOAD_DIR=\"$HOME\"", "~/Downloads"), ::testing::ExitedWithCode(0),
              "");
  EXPECT_EXIT(check_downloads_dir("", "~/Downloads"), ::testing::ExitedWithCode(0), "");
}

// The choice itself, over a home folder of its own: what is configured, what is there already.
enum class Setup { nothing, downloads_dir, downloads_file, downloads_link_to_home, other_dir, link_to_home };

// One row of the table below: test_name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores. An empty expected means that no folder can be given.
struct DirCase {
  const char* test_name;
  Setup setup;
  std::string configured;  // "~" stands for the home folder; "-" for none at all
  std::optional<std::string> expected;
};
// GoogleTest prints parameters through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const DirCase& d) { return os << d.test_name; }

class DownloadsDirChoice : public ::testing::TestWithParam<DirCase> {};

TEST_P(DownloadsDirChoice, IsNeverTheHomeFolder) {
  const auto& d = GetParam();
  TempDir home;
  const auto h = home.path.string();
  switch (d.setup) {
    case Setup::nothing:
      break;
    case Setup::downloads_dir:
      fs::create_directory(home.path / "Downloads");
      write_file(home.path / "Downloads" / "eski.pdf", "eski");
      break;
    case Setup::downloads_file:
      write_file(home.path / "Downloads", "x");
      break;
    case Setup::downloads_link_to_home:
      fs::create_directory_symlink(home.path, home.path / "Downloads");
      break;
    case Setup::other_dir:
      fs::create_directory(home.path / "Indirilenler");
      break;
    case Setup::link_to_home:
      fs::create_directory_symlink(home.path, home.path / "ev");
      break;
  }
  std::string configured = d.configured;
  // Swaps the leading "~" for the real home path: "~/ev" becomes the home path followed by "/ev".
  if (configured.starts_with("~")) configured = h + configured.substr(1);
  // "-" is passed as a null pointer and "" as an empty string, so both forms of "nothing
  // configured" are tried.
  auto dir = morvellan::platform::downloads_dir_for(d.configured == "-" ? nullptr : configured.c_str(), h);
  // Turns the result back into the "~" form. There is no slash in this check, so the home folder
  // itself would show up as a plain "~" in a failure message.
  if (dir && dir->starts_with(h)) dir = "~" + dir->substr(h.size());
  EXPECT_EQ(dir, d.expected);
  if (d.expected == "~/Downloads") {
    // lstat looks at the entry itself, so a link named "Downloads" would fail the directory check
    // even if it led to a folder.
    struct stat info {};
    ASSERT_EQ(lstat((home.path / "Downloads").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // Made private when it was missing; one that was there is left as it was, contents and all.
    if (d.setup == Setup::downloads_dir)
      EXPECT_EQ(read_file(home.path / "Downloads" / "eski.pdf"), "eski");
    else
      EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
}

// "~/Indirilenler/.." needs Indirilenler to exist for the path to resolve to home, hence other_dir
// in that row. In the last two rows the name "Downloads" is already taken by something unusable,
// so there is nothing to fall back on.
INSTANTIATE_TEST_SUITE_P(
    Folders, DownloadsDirChoice,
    ::testing::Values(
        DirCase{"OtherFolderIsKept", Setup::other_dir, "~/Indirilenler", "~/Indirilenler"},
        DirCase{"HomeIsReplaced", Setup::nothing, "~", "~/Downloads"},
        DirCase{"HomeWithSlashIsReplaced", Setup::nothing, "~/", "~/Downloads"},
        DirCase{"HomeSpelledWithDotsIsReplaced", Setup::other_dir, "~/Indirilenler/..", "~/Downloads"},
        DirCase{"LinkToHomeIsReplaced", Setup::link_to_home, "~/ev", "~/Downloads"},
        DirCase{"NoneIsReplaced", Setup::nothing, "-", "~/Downloads"},
        DirCase{"EmptyIsReplaced", Setup::nothing, "", "~/Downloads"},
        DirCase{"MissingFolderIsReplaced", Setup::nothing, "~/Yok", "~/Downloads"},
        DirCase{"ExistingDownloadsIsUsed", Setup::downloads_dir, "~", "~/Downloads"},
        DirCase{"DownloadsThatIsAFileGivesNothing", Setup::downloads_file, "~", std::nullopt},
        DirCase{"DownloadsThatLeadsHomeGivesNothing", Setup::downloads_link_to_home, "~", std::nullopt}),
    [](const auto& row) { return std::string(row.param.test_name); });

TEST(DownloadsDirChoice, NoHomeFolderGivesNothing) {
  EXPECT_EQ(morvellan::platform::downloads_dir_for(nullptr, ""), std::nullopt);
  TempDir k;
  // A home folder that doesn't exist must not be created on the way to making "Downloads" inside
  // it.
  EXPECT_EQ(morvellan::platform::downloads_dir_for(nullptr, (k.path / "yok").string()), std::nullopt);
  EXPECT_FALSE(fs::exists(k.path / "yok"));
}

}  // namespace

namespace {

// A client that ends in the middle of a download: a child process claims the place, writes part
// of the file where the web view would, and ends without releasing anything.
void claim_and_die(const std::string& target, const std::string& partial) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto place = DownloadPlace::claim(target);
    // _exit skips destructors and exit handlers, so the claim isn't released and the GoogleTest
    // state copied by fork isn't run down in the child.
    if (!place) _exit(1);
    write_file(place->write_path(), partial);
    _exit(0);
  }
  int status = 0;
  // Waits until the child is gone, so that the caller looks at leftovers with no live owner. A
  // failed claim arrives here as exit status 1.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Goes by name prefix alone and doesn't check that the entry is a folder.
std::set<std::string> staging_folders(const fs::path& dir) {
  std::set<std::string> found;
  for (const auto& name : content(dir))
    if (name.starts_with(morvellan::platform::kStagingPrefix)) found.insert(name);
  return found;
}

}  // namespace

TEST(DownloadLeftovers, AnInterruptedDownloadIsRemovedAtTheNextStart) {
  TempDir k;
  write_file(k.path / "eski.pdf", "kullanicinin");
  claim_and_die((k.path / "rapor.pdf").string(), "yarım veri");
  // The second claim writes an empty partial file, so cleanup is also tried where no data had
  // arrived.
  claim_and_die((k.path / "liste.csv").string(), "");
  // What an interrupted run leaves: the empty names and their private folders.
  ASSERT_EQ(fs::file_size(k.path / "rapor.pdf"), 0u);
  // Confirms that there is something to clean up; otherwise the checks after the cleanup would
  // pass without proving anything.
  ASSERT_EQ(staging_folders(k.path).size(), 2u);

  morvellan::platform::remove_download_leftovers(k.path.string());
  EXPECT_EQ(content(k.path), std::set<std::string>{"eski.pdf"});
  EXPECT_EQ(read_file(k.path / "eski.pdf"), "kullanicinin");
  // Running it again finds nothing to do.
  morvellan::platform::remove_download_leftovers(k.path.string());
  EXPECT_EQ(content(k.path), std::set<std::string>{"eski.pdf"});
}

TEST(DownloadLeftovers, OnlyWhatTheClaimMarkedIsRemoved) {
  struct Row {
    const char* what;
    // Changes the leftovers of a claim of `name` in `dir` (its private folder `staging`).
    std::function<void(const fs::path& dir, const fs::path& staging)> change;
    // The two outcomes are separate. A claimed file the user wrote into stays while the private
    // folder goes; an extra folder inside the private folder keeps that folder while the empty
    // claimed file still goes.
    bool name_kept;      // the claimed name's file stays
    bool staging_kept;   // the private folder stays
  };
  const Row rows[] = {
      {"untouched", [](const fs::path&, const fs::path&) {}, false, false},
      {"the user wrote into the claimed file",
       [](const fs::path& dir, const fs::path&) { write_file(dir / "rapor.pdf", "kullanicinin notu"); }, true, false},
      {"the user moved it and put an empty file of their own in its place",
       [](const fs::path& dir, const fs::path&) {
         // Renaming rather than deleting keeps the original file alive, so the new empty file
         // can't be given the same inode number. Size and name match the claim; only the file's
         // identity tells them apart.
         fs::rename(dir / "rapor.pdf", dir / "tasindi.pdf");
         write_file(dir / "rapor.pdf", "");
       },
       true, false},
      {"the claimed name is now a link",
       [](const fs::path& dir, const fs::path&) {
         fs::remove(dir / "rapor.pdf");
         // The link's target is an empty regular file too, so a check that followed the link would
         // take it for the placeholder.
         write_file(dir / "hedef", "");
         fs::create_symlink(dir / "hedef", dir / "rapor.pdf");
       },
       true, false},
      {"no record: not ours",
       [](const fs::path&, const fs::path& staging) { fs::remove(staging / morvellan::platform::kClaimRecordName); },
       true, true},
      {"a record of something else",
       [](const fs::path&, const fs::path& staging) {
         // Has three lines like a real record, but the first isn't the "morvellan-download-claim
         // 1" header used in the next row.
         write_file(staging / morvellan::platform::kClaimRecordName, "kullanicinin notlari\n1 2\nrapor.pdf\n");
       },
       true, true},
      {"a record naming a path outside the folder",
       [](const fs::path& dir, const fs::path& staging) {
         // Takes the placeholder's real device and inode numbers, so the "../" in the name is the
         // one thing wrong with the record.
         struct stat info {};
         ASSERT_EQ(lstat((dir / "rapor.pdf").c_str(), &info), 0);
         write_file(staging / morvellan::platform::kClaimRecordName,
                    "morvellan-download-claim 1\n" + std::to_string(info.st_dev) + " " +
                        std::to_string(info.st_ino) + "\n../rapor.pdf\n");
       },
       true, true},
      {"a folder inside the private folder",
       [](const fs::path&, const fs::path& staging) { fs::create_directory(staging / "alt"); }, false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir k;
    claim_and_die((k.path / "rapor.pdf").string(), "yarım");
    auto staging = staging_folders(k.path);
    // Must hold before *staging.begin() is dereferenced below.
    ASSERT_EQ(staging.size(), 1u);
    const auto staging_path = k.path / *staging.begin();
    row.change(k.path, staging_path);
    morvellan::platform::remove_download_leftovers(k.path.string());
    // symlink_status counts the link itself as present, whatever it leads to.
    EXPECT_EQ(fs::exists(fs::symlink_status(k.path / "rapor.pdf")), row.name_kept);
    EXPECT_EQ(fs::exists(fs::symlink_status(staging_path)), row.staging_kept);
  }
}

TEST(DownloadLeftovers, FoldersThatOnlyLookLikeOursStay) {
  TempDir k;
  // A user's folder of that name, a link of that name to a folder holding a valid-looking record.
  fs::create_directory(k.path / ".indiriliyor-kendi");
  write_file(k.path / ".indiriliyor-kendi" / "not.txt", "kullanicinin");
  TempDir elsewhere;
  claim_and_die((elsewhere.path / "rapor.pdf").string(), "yarım");
  const auto real_staging = elsewhere.path / *staging_folders(elsewhere.path).begin();
  // The record behind this link is genuine, so following the link would make the folder look like
  // a real leftover.
  fs::create_symlink(real_staging, k.path / ".indiriliyor-baglanti");
  // Completes the trap: followed through this link, the recorded name leads to the very
  // placeholder that the record describes.
  fs::create_symlink(elsewhere.path / "rapor.pdf", k.path / "rapor.pdf");

  morvellan::platform::remove_download_leftovers(k.path.string());
  EXPECT_EQ(read_file(k.path / ".indiriliyor-kendi" / "not.txt"), "kullanicinin");
  EXPECT_TRUE(fs::is_symlink(k.path / ".indiriliyor-baglanti"));
  // Nothing in the other folder may be touched through the links, neither the private folder nor
  // the claimed file.
  EXPECT_TRUE(fs::exists(real_staging));
  EXPECT_TRUE(fs::exists(elsewhere.path / "rapor.pdf"));
}

TEST(DownloadLeftovers, ACompletedOrReleasedDownloadLeavesNothingToRemove) {
  TempDir k;
  {
    auto place = DownloadPlace::claim((k.path / "tam.pdf").string());
    ASSERT_TRUE(place);
    write_like_web_view(place->write_path(), "tam veri");
    // There is no release() here: the destructor at the end of the block has to remove the private
    // folder and keep the completed file.
    ASSERT_TRUE(place->complete());
  }
  // Checked before the cleanup runs, so it shows that the claim tidied up after itself; the
  // cleanup must then leave the finished file alone.
  EXPECT_EQ(content(k.path), std::set<std::string>{"tam.pdf"});
  morvellan::platform::remove_download_leftovers(k.path.string());
  EXPECT_EQ(read_file(k.path / "tam.pdf"), "tam veri");
}
