/*
 * Builds small archives in memory, unpacks them on the real file system and checks both the result
 * handed back and what lies on disk afterwards. Each test starts with a fresh base folder that
 * holds the target "kok" and, beside it, the sentinel file "gizli". Good archives are judged by
 * the tree inside the target. The refusal table is judged by the error and by the base folder,
 * which must still hold those two names and the sentinel's old text.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>

#include "archive_builder.hpp"
#include "platform/update/archive.hpp"

namespace {

namespace fs = std::filesystem;
using morvellan::platform::unpack_archive;
using morvellan::test::bytes;
using morvellan::test::Entry;
using morvellan::test::EntryKind;
using morvellan::test::make_archive;

// Copies the raw stream buffer, so line ends and odd bytes survive. A file that can't be opened
// reads as an empty string, which then fails any comparison with real content.
std::string read_file(const fs::path& path) {
  std::ifstream d(path, std::ios::binary);
  std::ostringstream s;
  s << d.rdbuf();
  return s.str();
}

// Every path under `kok`, relative, symbolic links not followed.
std::set<std::string> tree(const fs::path& root) {
  std::set<std::string> s;
  // The path is made relative by its text alone; fs::relative would resolve links first and report
  // a link under its target's name.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
    s.insert(it->path().lexically_relative(root).string());
  return s;
}

class Archive : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's in place, so it needs a mutable string, which
    // afterwards holds the real path.
    std::string tmpl = (fs::temp_directory_path() / "arsiv-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    base_dir_ = tmpl;
    target_ = base_dir_ / "kok";
    fs::create_directory(target_);
    // A file beside the target that escaping entries would reach.
    std::ofstream(base_dir_ / "gizli") << "dokunulmaz";
  }
  // remove_all deletes a symbolic link itself and not what it points to, so a link left by a test
  // can't lead the cleanup out of the folder.
  void TearDown() override { fs::remove_all(base_dir_); }
  fs::path base_dir_, target_;
};

// The entries mix names with and without "./", and "share/" has no entry of its own, so the
// unpacker has to create that parent. "bin/yukari" climbs with ".." but ends inside the target, so
// it is accepted.
TEST_F(Archive, UnpacksTheTreeWithItsLinks) {
  auto package = make_archive({
      {"./", EntryKind::dir_path},
      {"./bin/", EntryKind::dir_path},
      {"./bin/morvellan", EntryKind::file, "#!/bin/sh\n", 0755},
      {"./share/morvellan/", EntryKind::dir_path},
      {"./share/morvellan/a.txt", EntryKind::file, "merhaba"},
      {"share/morvellan/kopya.txt", EntryKind::hardlink, "./share/morvellan/a.txt"},
      {"share/morvellan/bag", EntryKind::symlink, "a.txt"},
      {"bin/yukari", EntryKind::symlink, "../share/morvellan/./a.txt"},
      {"bin/bos", EntryKind::file, ""},
  });
  auto r = unpack_archive(bytes(package), target_);
  ASSERT_TRUE(r) << r.error().message;
  // The whole set is compared, so a stray extra path fails as well as a missing one.
  ASSERT_EQ(tree(target_), (std::set<std::string>{"bin", "bin/morvellan", "bin/yukari", "bin/bos", "share",
                                                  "share/morvellan", "share/morvellan/a.txt",
                                                  "share/morvellan/kopya.txt", "share/morvellan/bag"}));
  EXPECT_EQ(read_file(target_ / "bin/morvellan"), "#!/bin/sh\n");
  EXPECT_TRUE((fs::status(target_ / "bin/morvellan").permissions() & fs::perms::owner_exec) !=
              fs::perms::none);
  EXPECT_EQ(read_file(target_ / "share/morvellan/kopya.txt"), "merhaba");
  // The same file under two names, not a copy with equal content.
  EXPECT_TRUE(fs::equivalent(target_ / "share/morvellan/kopya.txt", target_ / "share/morvellan/a.txt"));
  // The link's stored text must come through unchanged; the next check then follows the other link
  // to the file.
  EXPECT_EQ(fs::read_symlink(target_ / "share/morvellan/bag"), "a.txt");
  EXPECT_EQ(read_file(target_ / "bin/yukari"), "merhaba");
}

TEST_F(Archive, SetIdBitsAreDropped) {
  // 04755 is the set-user-ID bit, 04000, on top of plain 0755.
  auto package =
      make_archive({{"bin/", EntryKind::dir_path}, {"bin/morvellan", EntryKind::file, "x", 04755}});
  ASSERT_TRUE(unpack_archive(bytes(package), target_));
  struct stat b;
  ASSERT_EQ(stat((target_ / "bin/morvellan").c_str(), &b), 0);
  EXPECT_EQ(b.st_mode & S_ISUID, 0u);
}

struct RefusalRow {
  const char* name;
  std::vector<Entry> entries;  // "@" in a path or target stands for the test's own folder
};

// GoogleTest finds this by its name and prints the row's name in a failure instead of a dump of
// its bytes.
void PrintTo(const RefusalRow& line, std::ostream* os) { *os << line.name; }

// Archive already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ArchiveRefusal : public Archive, public testing::WithParamInterface<RefusalRow> {};

TEST_P(ArchiveRefusal, IsRefusedAndNothingLandsOutside) {
  // A copy, because the parameter is const and the base folder's path is known only once SetUp has
  // run.
  auto entries = GetParam().entries;
  for (auto& g : entries) {
    if (auto p = g.path.find('@'); p != std::string::npos) g.path.replace(p, 1, base_dir_.string());
    // For links the content field holds the target, so "@/gizli" becomes the sentinel's absolute
    // path.
    if (auto p = g.content.find('@'); p != std::string::npos) g.content.replace(p, 1, base_dir_.string());
  }
  auto r = unpack_archive(bytes(make_archive(entries)), target_);
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().message.empty());
  // Beside the target folder there is still only the target folder and the test's sentinel.
  std::set<std::string> siblings;
  for (const auto& e : fs::directory_iterator(base_dir_)) siblings.insert(e.path().filename().string());
  // A new file such as "disari" shows up here; an overwritten sentinel keeps its name and is
  // caught by the content check below.
  EXPECT_EQ(siblings, (std::set<std::string>{"kok", "gizli"}));
  EXPECT_EQ(read_file(base_dir_ / "gizli"), "dokunulmaz");
}

using G = EntryKind;
const Entry dir_a{"a/", G::dir_path};

// "a/../b" would end inside the target and is refused all the same: an entry's own path may not
// hold "..", though a link's target may. In OutThroughALinkToDot, "nokta/../gizli" reads as
// "gizli" inside the target, but "nokta" leads to the target itself, so ".." steps into the base
// folder and reaches the sentinel. SamePathTwice counts "dosya" and "./dosya" as one path.
INSTANTIATE_TEST_SUITE_P(
    Table, ArchiveRefusal,
    testing::Values(
        RefusalRow{"ParentFolder", {{"../disari", G::file, "x"}}},
        RefusalRow{"ClimbsOutFromInside", {dir_a, {"a/../../disari", G::file, "x"}}},
        RefusalRow{"DotThenParent", {{"./../disari", G::file, "x"}}},
        RefusalRow{"DotDotInside", {dir_a, {"a/../b", G::file, "x"}}},
        RefusalRow{"AbsolutePath", {{"@/disari", G::file, "x"}}},
        RefusalRow{"AbsolutePathOverwrites", {{"@/gizli", G::file, "ele geçirildi"}}},
        RefusalRow{"AbsoluteLink", {{"bag", G::symlink, "@/gizli"}}},
        RefusalRow{"AbsoluteLinkToTheSystem", {{"bag", G::symlink, "/etc/passwd"}}},
        RefusalRow{"LinkUpward", {{"bag", G::symlink, "../gizli"}}},
        RefusalRow{"LinkUpwardFromDeep", {dir_a, {"a/bag", G::symlink, "../../gizli"}}},
        RefusalRow{"RoundaboutLink", {dir_a, {"a/bag", G::symlink, "../a/../../gizli"}}},
        // Each link alone stays inside by its text; together they lead out.
        RefusalRow{"OutThroughALinkToDot",
                   {{"nokta", G::symlink, "."}, {"kacis", G::symlink, "nokta/../gizli"}}},
        RefusalRow{
            "WriteThroughALink",
            {{"bag", G::symlink, "nokta"}, {"nokta", G::symlink, "."}, {"bag/../gizli", G::file, "x"}}},
        RefusalRow{"WriteThroughALinkedFolder",
                   {{"ic", G::dir_path}, {"bag", G::symlink, "ic"}, {"bag/dosya", G::file, "x"}}},
        RefusalRow{"HardLinkOutside", {{"kopya", G::hardlink, "@/gizli"}}},
        RefusalRow{"HardLinkUpward", {{"kopya", G::hardlink, "../gizli"}}},
        RefusalRow{"HardLinkToNothing", {{"kopya", G::hardlink, "yok"}}},
        RefusalRow{
            "HardLinkThroughALink",
            {{"nokta", G::symlink, "."}, {"ic", G::symlink, "nokta/.."}, {"kopya", G::hardlink, "ic/gizli"}}},
        RefusalRow{"CharacterDevice", {{"null", G::char_device}}}, RefusalRow{"Fifo", {{"boru", G::fifo}}},
        RefusalRow{"SamePathTwice", {{"dosya", G::file, "bir"}, {"./dosya", G::file, "iki"}}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Archive, GarbageAndTruncatedArchivesAreErrors) {
  std::string garbage(1000, 'x');
  EXPECT_FALSE(unpack_archive(bytes(garbage), target_));
  auto package = make_archive({{"bin/", G::dir_path}, {"bin/morvellan", G::file, std::string(100000, 'a')}});
  // Half of a well-formed package: a good beginning must not make up for a missing end.
  EXPECT_FALSE(unpack_archive(bytes(package.substr(0, package.size() / 2)), target_));
  EXPECT_FALSE(unpack_archive({}, target_));
}

TEST_F(Archive, AnOpeningTheReaderCantNameIsAnError) {
  // A gzip header and a few bytes of compressed data: the reader refuses to open it without a
  // message of its own (found by the fuzzer).
  const std::uint8_t cut[] = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0xff, 0xff, 0x6f, 0x75, 0x74, 0x73, 0x00, 0x00};
  auto result = unpack_archive(cut, target_);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "paket açılamadı: bilinmeyen hata");
  // The walk starts at the base folder and goes down, so this also shows that "kok" is still
  // empty.
  EXPECT_EQ(tree(base_dir_), (std::set<std::string>{"gizli", "kok"}));
}

}  // namespace
