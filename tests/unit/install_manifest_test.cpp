/*
 * Checks how the list of installed paths is parsed from text and read from an install tree. Text
 * goes through parse_install_manifest, which gives either a set of entries to query or an error
 * whose message names the line or the rule broken. A table of bad texts covers the refusals, each
 * differing from a valid manifest in one respect where possible. The last tests put a real file,
 * or a link, under a temporary folder and go through read_install_manifest, which looks for it at
 * a fixed relative path.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/update/install_manifest.hpp"
#include "temp_dir.hpp"

namespace {

using morvellan::platform::parse_install_manifest;
using morvellan::platform::read_install_manifest;

const std::string header = "morvellan install manifest 1\n";

TEST(InstallManifest, ReadsTheEntriesOfAnInstall) {
  auto m =
      parse_install_manifest(header +
                             "bin\nbin/morvellan\nshare\nshare/morvellan\nshare/morvellan/install-manifest\n"
                             "share/morvellan/version\nşablonlar/müşteri ğüşıöç.txt\n");
  ASSERT_TRUE(m) << m.error().message;
  // The header line is not an entry: seven paths follow it.
  EXPECT_EQ(m->entries.size(), 7u);
  EXPECT_TRUE(m->contains("bin/morvellan"));
  EXPECT_TRUE(m->contains("şablonlar/müşteri ğüşıöç.txt"));
  // Lookup is by the exact path: neither a trailing slash nor the beginning of a listed name
  // matches.
  EXPECT_FALSE(m->contains("bin/morvellan/"));
  EXPECT_FALSE(m->contains("share/morvellan/ver"));
}

TEST(InstallManifest, TheLastLineBreakIsOptional) {
  auto m = parse_install_manifest(header + "bin\nbin/morvellan");
  ASSERT_TRUE(m) << m.error().message;
  EXPECT_EQ(m->entries.size(), 2u);
}

struct BadRow {
  const char* name;
  std::string text;
  const char* expected;  // part of the error
};

// GoogleTest finds this by its name and prints just the row's name when a case fails.
void PrintTo(const BadRow& row, std::ostream* os) { *os << row.name; }

class BadInstallManifest : public testing::TestWithParam<BadRow> {};

TEST_P(BadInstallManifest, IsRefusedWithAClearError) {
  auto m = parse_install_manifest(GetParam().text);
  ASSERT_FALSE(m);
  EXPECT_NE(m.error().message.find(GetParam().expected), std::string::npos) << m.error().message;
  // Whatever the cause, the message must also say that the install manifest is at fault.
  EXPECT_NE(m.error().message.find("kurulum listesi"), std::string::npos) << m.error().message;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadInstallManifest,
    testing::Values(
        BadRow{"Empty", "", "ilk satırı"},
        BadRow{"OtherHeader", "morvellan install manifest 2\nbin\n", "ilk satırı"},
        BadRow{"HeaderWithSpace", "morvellan install manifest 1 \nbin\n", "ilk satırı"},
        BadRow{"HeaderWithCarriageReturn", "morvellan install manifest 1\r\nbin\r\n", "ilk satırı"},
        BadRow{"NoHeader", "bin\nbin/morvellan\n", "ilk satırı"},
        BadRow{"Absolute", header + "bin\n/usr/bin/morvellan\n", "3. satırı geçersiz: mutlak yol"},
        BadRow{"DotDot", header + "bin\nbin/../../etc/passwd\n", "\"..\""},
        BadRow{"DotDotAlone", header + "..\n", "\"..\""},
        BadRow{"LeadingDotSlash", header + "./bin\n", "\".\""},
        BadRow{"DoubleSlash", header + "bin//morvellan\n", "boş yol parçası"},
        BadRow{"TrailingSlash", header + "bin/\n", "boş yol parçası"},
        BadRow{"EmptyLine", header + "bin\n\nbin/morvellan\n", "3. satırı geçersiz: boş satır"},
        BadRow{"TwoLineBreaksAtTheEnd", header + "bin\n\n", "boş satır"},
        BadRow{"Nul", header + "bin\nbin/morv" + std::string(1, '\0') + "ellan\n", "NUL"},
        BadRow{"CarriageReturn", header + "bin\r\nbin/morvellan\n", "denetim karakteri"},
        BadRow{"Tab", header + "bin\tx\n", "denetim karakteri"},
        BadRow{"InvalidUtf8", header + "bin/\xff\xfe\n", "UTF-8"},
        BadRow{"OverlongUtf8", header + "bin/\xc0\xaf\n", "UTF-8"},
        BadRow{"CutUtf8", header + "bin/\xc5\n", "UTF-8"},
        BadRow{"Duplicate", header + "bin\nbin/morvellan\nbin\n", "4. satırı geçersiz: aynı yol ikinci kez"},
        BadRow{"TooLarge", header + std::string(5 * 1024 * 1024, 'a') + "\n", "çok büyük"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(InstallManifest, IsReadFromItsPlaceInTheTree) {
  morvellan::test::TempDir dir;
  // The folder is still empty, so the error must say that there is no manifest.
  EXPECT_NE(read_install_manifest(dir.path).error().message.find("kurulum listesi yok"), std::string::npos);
  std::filesystem::create_directories(dir.path / "share/morvellan");
  morvellan::test::write_file(dir.path / "share/morvellan/install-manifest", header + "share\n");
  auto m = read_install_manifest(dir.path);
  ASSERT_TRUE(m) << m.error().message;
  EXPECT_TRUE(m->contains("share"));
}

TEST(InstallManifest, ALinkInItsPlaceIsNotFollowed) {
  morvellan::test::TempDir dir;
  std::filesystem::create_directories(dir.path / "share/morvellan");
  morvellan::test::write_file(dir.path / "elsewhere", header + "share\n");
  // The link leads to a valid manifest, so the link itself is the only reason to refuse it. The
  // error is "can't be read", not "there is none".
  std::filesystem::create_symlink(dir.path / "elsewhere", dir.path / "share/morvellan/install-manifest");
  auto m = read_install_manifest(dir.path);
  ASSERT_FALSE(m);
  EXPECT_NE(m.error().message.find("okunamadı"), std::string::npos) << m.error().message;
}

}  // namespace
