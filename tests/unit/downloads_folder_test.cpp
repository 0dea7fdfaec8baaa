// The Downloads folder on Linux: the XDG user folder, never the home folder itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/web/download_place.hpp"
#include "temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

using morvellan::test::TempDir;
using morvellan::test::write_file;

// A file that can't be opened gives an empty string, not an error, so a missing file shows up as a
// failed comparison with the expected text.
std::string read_file(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The Downloads folder comes from the XDG user folders, which GLib reads once: each case runs
// in a process of its own, with a home folder of its own holding "Indirilenler/" and "dosya".
void check_downloads_dir(const std::string& line, const std::optional<std::string>& expected) {
  // Declared outside the inner block because std::exit does not run the destructors of locals. The
  // block has to close first, so that the temporary home folder is destroyed before the process
  // ends, while the result lives on for the comparison.
  std::optional<std::string> dir_path;
  {
    TempDir home;
    fs::create_directories(home.path / ".config");
    fs::create_directory(home.path / "Indirilenler");
    write_file(home.path / "dosya", "x");
    // An empty line means that there is no user-dirs.dirs at all, which is a different case from a
    // file that is there without the setting.
    if (!line.empty()) write_file(home.path / ".config" / "user-dirs.dirs", line + "\n");
    // Both variables must be set before downloads_dir() is called, as GLib keeps what it read
    // first. XDG_CONFIG_HOME is set too, since an inherited value would lead GLib away from the
    // file written above.
    setenv("HOME", home.path.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path / ".config").c_str(), 1);
    dir_path = morvellan::platform::downloads_dir();
    // The temporary folder has another name on each run, so its path becomes "~":
    // "<home>/Indirilenler" turns into "~/Indirilenler". The slash in the test leaves a result
    // equal to the home folder unshortened, and it then matches no expected value.
    if (dir_path && dir_path->starts_with(home.path.string() + "/"))
      dir_path = "~" + dir_path->substr(home.path.string().size());
  }
  // The exit status is all the parent test looks at: 0 for a match, 1 for anything else.
  std::exit(dir_path == expected ? 0 : 1);
}

TEST(DownloadsDirDeathTest, ComesFromTheUserFoldersAndMustBeAFolderOtherThanHome) {
  // This style starts the test program again for each child, so GLib's user folders are not
  // inherited already read.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(check_downloads_dir("XDG_DOWNLOAD_DIR=\"$HOME/Indirilenler\"", "~/Indirilenler"),
              ::testing::ExitedWithCode(0), "");
  // "Yok" is never created, so the configured folder is missing and Downloads takes its place.
  EXPECT_EXIT(check_downloads_dir("XDG_DOWNLOAD_DIR=\"$HOME/Yok\"", "~/Downloads"),
              ::testing::ExitedWithCode(0), "");
  // "dosya" exists but is a regular file, so a check for mere existence would wrongly accept it.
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

struct DirCase {
  const char* test_name;
  Setup setup;
  std::string configured;  // "~" stands for the home folder; "-" for none at all
  std::optional<std::string> expected;
};
// GoogleTest prints a parameter through this operator, so a failure shows the name of the case.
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
      // Downloads exists here and passes for a folder when the link is followed, yet it is the
      // home folder again. No result is expected then, rather than a path that leads home.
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
  // "~/ev" becomes the home path followed by "/ev"; "-" and the empty string have no "~" and stay
  // as they are.
  if (configured.starts_with("~")) configured = h + configured.substr(1);
  // "-" is passed as a null pointer and "" as an empty string, so a missing setting and an empty
  // one are tested apart.
  auto dir = morvellan::platform::downloads_dir_for(d.configured == "-" ? nullptr : configured.c_str(), h);
  // Without a slash in the test, a result that is the home folder itself becomes a plain "~",
  // which no case expects, and so fails readably.
  if (dir && dir->starts_with(h)) dir = "~" + dir->substr(h.size());
  EXPECT_EQ(dir, d.expected);
  if (d.expected == "~/Downloads") {
    struct stat info {};
    // lstat looks at the entry itself, so a symbolic link named Downloads would not count as a
    // folder in the next check.
    ASSERT_EQ(lstat((home.path / "Downloads").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // Made private when it was missing; one that was there is left as it was, contents and all.
    if (d.setup == Setup::downloads_dir)
      EXPECT_EQ(read_file(home.path / "Downloads" / "eski.pdf"), "eski");
    else
      EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
}

// The rows with a folder or link set up spell the same place in different ways.
// "~/Indirilenler/.." differs from the home path as text but resolves to it, and only because
// other_dir creates Indirilenler; comparing strings alone would let it through.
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

// The instantiated cases above run under the prefix "Folders/", so this plain test is a suite of
// its own and doesn't clash with their fixture class.
TEST(DownloadsDirChoice, NoHomeFolderGivesNothing) {
  EXPECT_EQ(morvellan::platform::downloads_dir_for(nullptr, ""), std::nullopt);
  TempDir k;
  EXPECT_EQ(morvellan::platform::downloads_dir_for(nullptr, (k.path / "yok").string()), std::nullopt);
  // A home folder that doesn't exist must not be created as a side effect of making Downloads
  // inside it.
  EXPECT_FALSE(fs::exists(k.path / "yok"));
}

}  // namespace
