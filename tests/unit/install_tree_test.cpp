/*
 * Checks the judgements made before an update replaces an installation: whether the old tree may
 * be replaced, whether the unpacked package is complete and of the offered version, and whether
 * its program fits this machine. Most tests are table rows that build a real tree in a temporary
 * folder by packing entries and unpacking them through the platform's own archive code, then alter
 * it or its surroundings and run one check on it. A row holds either nothing, meaning the check
 * must succeed, or a piece of the Turkish message that the refusal must contain. The shared-folder
 * tests also change the process environment, which is put back when each test ends.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "install_fixtures.hpp"
#include "platform/update/archive.hpp"
#include "platform/update/install_tree.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using morvellan::platform::check_same_machine;
using morvellan::platform::check_tree_is_ours;
using morvellan::platform::check_unpacked_tree;
using morvellan::platform::read_version_file;
using morvellan::test::bytes;
using morvellan::test::Entry;
using morvellan::test::make_archive;
using morvellan::test::package_tree;
using morvellan::test::TempDir;
using morvellan::test::write_file;
using G = morvellan::test::EntryKind;

// Returns void because ASSERT_TRUE needs it. A failed unpack is recorded as a test failure and
// ends this helper only; the calling test carries on.
void make_tree(const fs::path& root, const std::vector<Entry>& entries) {
  fs::create_directories(root);
  // Packing and unpacking gives the files the modes and links named in the entries, as a package
  // would, instead of writing them one by one.
  auto r = morvellan::platform::unpack_archive(bytes(make_archive(entries)), root);
  ASSERT_TRUE(r) << r.error().message;
}

// -- the tree an update would replace ------------------------------------------------------------

struct OwnershipRow {
  // Becomes the last part of the test's name, so it must be unique in the table and made of ASCII
  // letters, digits or underscores.
  const char* name;
  std::function<void(const fs::path& root)> change;  // applied to an install of package_tree
  const char* expected;                              // nullptr: the tree is ours
};

// gtest finds this by argument-dependent lookup, so it must keep this name and stay in the
// namespace of the row type. Without it a failing row would be printed as raw bytes.
void PrintTo(const OwnershipRow& row, std::ostream* os) { *os << row.name; }

// The plain TESTs further down can use the same suite name, because the instantiated suite is
// registered as Table/Ownership and not as Ownership.
class Ownership : public testing::TestWithParam<OwnershipRow> {};

// Starts from an untouched install, applies the row's one change and asks for a verdict, so a
// refusal can only come from that change.
TEST_P(Ownership, OnlyATreeWhollyListedIsOurs) {
  TempDir dir;
  const auto root = dir.path / "prefix";
  make_tree(root, package_tree("3.1.0"));
  GetParam().change(root);
  auto r = check_tree_is_ours(root);
  // Accepted rows return here, since there is no error to read after a success. The message
  // streamed into EXPECT_TRUE is evaluated only when the expectation fails.
  if (!GetParam().expected) {
    EXPECT_TRUE(r) << r.error().message;
    return;
  }
  // Must be fatal: the lines below read the error, which exists only if the check refused.
  ASSERT_FALSE(r);
  // Every refusal opens with the same sentence, that this installation is updated by the system's
  // package manager. The row's text then pins down the particular reason.
  EXPECT_TRUE(r.error().message.starts_with("Bu kurulum sistemin paket yöneticisiyle güncellenir"))
      << r.error().message;
  EXPECT_NE(r.error().message.find(GetParam().expected), std::string::npos) << r.error().message;
}

// The rows come in contrasting pairs. A listed file that is gone is tolerated, while an unlisted
// one is refused wherever it lies. The updater's mark is accepted at the top of the tree but
// refused in bin, so the exception is tied to the place and not to the file name. The last rows
// cover a manifest that is absent, one whose first line is not what is expected, and a root that
// does not exist.
INSTANTIATE_TEST_SUITE_P(
    Table, Ownership,
    testing::Values(
        OwnershipRow{"AsInstalled", [](const fs::path&) {}, nullptr},
        OwnershipRow{"AListedFileMissing", [](const fs::path& r) { fs::remove(r / "share/morvellan/data"); },
                     nullptr},
        OwnershipRow{"TheUpdatersMarkLeftAtTheTop",
                     [](const fs::path& r) { write_file(r / ".morvellan-updater", ""); }, nullptr},
        // A prefix like ~/.local: other programs' files deep inside.
        OwnershipRow{"OtherProgramsDeepInside",
                     [](const fs::path& r) {
                       // Both the folder and the file in it are unlisted. The expected text is
                       // part of both paths, so the row holds whichever of the two is reported.
                       fs::create_directories(r / "share/keyrings");
                       write_file(r / "share/keyrings/x", "anahtar");
                     },
                     "share/keyrings"},
        OwnershipRow{"AFileInOurOwnFolder",
                     [](const fs::path& r) { write_file(r / "share/morvellan/notlar.txt", "x"); },
                     "share/morvellan/notlar.txt"},
        OwnershipRow{"AnotherProgramInBin", [](const fs::path& r) { write_file(r / "bin/baska", "x"); },
                     "bin/baska"},
        OwnershipRow{"TheMarkDeeperDown",
                     [](const fs::path& r) { write_file(r / "bin/.morvellan-updater", ""); },
                     "bin/.morvellan-updater"},
        OwnershipRow{"AnUnlistedLink",
                     [](const fs::path& r) { fs::create_symlink("/usr", r / "share/morvellan/usr"); },
                     "share/morvellan/usr"},
        OwnershipRow{"NoManifest",
                     [](const fs::path& r) { fs::remove(r / "share/morvellan/install-manifest"); },
                     "kurulum listesi yok"},
        OwnershipRow{"ABrokenManifest",
                     [](const fs::path& r) { write_file(r / "share/morvellan/install-manifest", "bin\n"); },
                     "ilk satırı"},
        OwnershipRow{"NoTreeAtAll", [](const fs::path& r) { fs::remove_all(r); }, "bulunamadı"}),
    [](const auto& row) { return std::string(row.param.name); });

// A listed link counts as an entry by itself; what it points to must not influence the verdict.
TEST(Ownership, ListedLinksAreNotFollowed) {
  TempDir dir;
  const auto root = dir.path / "prefix";
  // The link leads to a folder full of other things; only the link itself is looked at.
  auto entries = morvellan::test::with_install_manifest({{"bin/", G::dir_path},
                                                         {"bin/morvellan", G::file, "x", 0755},
                                                         {"lib/", G::dir_path},
                                                         {"lib/outside", G::symlink, "../bin"}});
  // The archive carries a link to ../bin, which stays inside the tree. It is swapped for one
  // leading outside only after unpacking, so the unpack step never meets the outside target.
  make_tree(root, entries);
  fs::remove(root / "lib/outside");
  // The new target is the parent of the tree. A walk that followed it would meet someone-elses,
  // which is not listed, and would then come back into prefix through the same link.
  fs::create_symlink(dir.path, root / "lib/outside");
  // Lies beside prefix and not in it, so it can be reached from the tree only as
  // lib/outside/someone-elses.
  write_file(dir.path / "someone-elses", "x");
  auto r = check_tree_is_ours(root);
  EXPECT_TRUE(r) << r.error().message;
}

// The tree is complete and fully listed, so missing write permission is the only ground for
// refusal.
TEST(Ownership, AFileTheUserCannotWriteIsNotOurs) {
  TempDir dir;
  const auto root = dir.path / "prefix";
  make_tree(root, package_tree("3.1.0"));
  // Replaces the mode of the test folder with 0705: other users may list and enter it, and so
  // reach prefix, but may not write in it.
  fs::permissions(dir.path, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  // Root may write anywhere: ask as an ordinary user, the tree owned by root.
  const auto answer = morvellan::test::run_without_write_access(root.string(), [&] {
    // The verdict is folded into one string. OURS stands for acceptance and fails the prefix
    // comparison below, so a wrong acceptance shows up in the failure text.
    auto r = check_tree_is_ours(root);
    return r ? std::string("OURS") : r.error().message;
  });
  // No answer means the question could not be put at all, which must not be mistaken for a
  // refusal.
  ASSERT_TRUE(answer);
  const std::string& text = *answer;
  EXPECT_TRUE(text.starts_with("Bu kurulum sistemin paket yöneticisiyle güncellenir")) << text;
  EXPECT_NE(text.find("yazma izni yok"), std::string::npos) << text;
}

// -- shared folders ------------------------------------------------------------------------------

// Sets environment variables for one test and puts them back after it.
class ScopedEnvironment {
 public:
  // The old value has to be saved first, because setenv overwrites it. The final argument 1 makes
  // it replace a variable that already exists.
  void set(const char* name, const std::string& value) {
    save(name);
    setenv(name, value.c_str(), 1);
  }
  void unset(const char* name) {
    save(name);
    unsetenv(name);
  }
  // Undoes the changes newest first, which matters when a variable was changed twice. With
  // XDG_DATA_HOME unset and then set by a row, saved_ holds the original value followed by
  // nothing; going backwards unsets it and then restores the original, while going forwards would
  // leave it unset.
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      // A variable that did not exist before is removed again, not left behind as an empty one.
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
  }

 private:
  // Copies the value into a string, since the pointer from getenv may stop being valid once the
  // environment changes. An unset variable is stored as nullopt and an empty one as an empty
  // string, so the two are restored differently.
  void save(const char* name) {
    const char* value = std::getenv(name);
    saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  // One entry for each change in the order made; a name may occur several times.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Unset before a row's own values are applied, so the verdict does not depend on the session the
// tests run in.
constexpr const char* xdg_variables[] = {"XDG_DATA_HOME",  "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                         "XDG_STATE_HOME", "XDG_DATA_DIRS",   "XDG_CONFIG_DIRS"};

struct SharedRow {
  const char* name;
  const char* tree;  // where the client alone is installed, under the test folder (HOME is "ev",
                     // and "bag" a link to it)
  std::vector<std::pair<const char*, const char*>> environment;  // values under the test folder
  // Lets a row install at one path and ask about another spelling of the same folder.
  const char* asked;  // the path the check is given, when not `tree` (through a link)
  // True means the check must refuse the tree for its location alone.
  bool shared;
};

void PrintTo(const SharedRow& row, std::ostream* os) { *os << row.name; }

class SharedFolder : public testing::TestWithParam<SharedRow> {};

// Each tree holds the client alone, every entry listed: only where it lies decides.
TEST_P(SharedFolder, IsNeverAnInstallTreeWhateverItHolds) {
  TempDir dir;
  ScopedEnvironment environment;
  // Only a string at this point: the folder itself is created further down, before the check runs.
  environment.set("HOME", (dir.path / "ev").string());
  for (const char* name : xdg_variables) environment.unset(name);
  for (const auto& [name, value] : GetParam().environment) {
    std::string list;
    // A list names each entry under the test folder, separated as given.
    for (std::string_view rest = value; !rest.empty();) {
      // For "paylasim/a:paylasim/b" the colon is at 10, so the first round takes "paylasim/a" and
      // leaves "paylasim/b". The second finds no colon, takes the remainder and empties rest,
      // which ends the loop. The variable becomes both names, each with the test folder in front
      // and a colon between them.
      auto colon = rest.find(':');
      if (!list.empty()) list += ":";
      list += (dir.path / rest.substr(0, colon)).string();
      rest = colon == std::string_view::npos ? "" : rest.substr(colon + 1);
    }
    environment.set(name, list);
  }
  const auto tree = dir.path / GetParam().tree;
  make_tree(tree, package_tree("3.1.0"));
  // Needed for rows such as "veri", whose tree lies outside the home folder; does nothing where
  // unpacking has already created it.
  fs::create_directories(dir.path / "ev");
  // Makes "bag" a second name for the home folder, so a row can reach one place by two paths,
  // either in the question or in a variable.
  fs::create_symlink(dir.path / "ev", dir.path / "bag");
  const auto asked = GetParam().asked ? dir.path / GetParam().asked : tree;

  auto r = check_tree_is_ours(asked);
  if (!GetParam().shared) {
    EXPECT_TRUE(r) << r.error().message;
    return;
  }
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message.starts_with("Bu kurulum sistemin paket yöneticisiyle güncellenir"))
      << r.error().message;
  // This reason, a shared folder that other programs use too, separates a refusal for the location
  // from one for an unlisted entry.
  EXPECT_NE(r.error().message.find("başka programların da kullandığı ortak bir klasör"), std::string::npos)
      << r.error().message;
}

// The two accepted rows show that a shared folder is matched exactly, not by prefix:
// ev/.local/lib/morvellan-client/app lies under ev/.local, and paylasim/a/uygulama under a data
// directory, yet both pass. The link and ".." rows need paths compared after they are resolved, as
// bag/.local and ev/.local/bin/.. both name ev/.local.
INSTANTIATE_TEST_SUITE_P(
    Table, SharedFolder,
    testing::Values(
        // The per-user install's own folder is the client's alone.
        SharedRow{"AFolderOfItsOwn", "ev/.local/lib/morvellan-client/app", {}, nullptr, false},
        SharedRow{"TheHomeFolder", "ev", {}, nullptr, true},
        // As `cmake --install --prefix ~/.local` lays it out.
        SharedRow{"DotLocal", "ev/.local", {}, nullptr, true},
        SharedRow{"DotLocalThroughALink", "ev/.local", {}, "bag/.local", true},
        SharedRow{"DotLocalWithATrailingDotDot", "ev/.local", {}, "ev/.local/bin/..", true},
        SharedRow{"DataHomeDefault", "ev/.local/share", {}, nullptr, true},
        SharedRow{"ConfigHomeDefault", "ev/.config", {}, nullptr, true},
        SharedRow{"CacheHomeDefault", "ev/.cache", {}, nullptr, true},
        SharedRow{"StateHomeDefault", "ev/.local/state", {}, nullptr, true},
        SharedRow{"DataHomeSet", "veri", {{"XDG_DATA_HOME", "veri"}}, nullptr, true},
        SharedRow{"DataHomeSetThroughALink", "ev/veri", {{"XDG_DATA_HOME", "bag/veri"}}, nullptr, true},
        SharedRow{"ConfigHomeSet", "ayar", {{"XDG_CONFIG_HOME", "ayar"}}, nullptr, true},
        SharedRow{"CacheHomeSet", "onbellek", {{"XDG_CACHE_HOME", "onbellek"}}, nullptr, true},
        SharedRow{"StateHomeSet", "durum", {{"XDG_STATE_HOME", "durum"}}, nullptr, true},
        SharedRow{"ADataDirsEntry", "paylasim/b", {{"XDG_DATA_DIRS", "paylasim/a:paylasim/b"}}, nullptr, true},
        SharedRow{"AConfigDirsEntry", "xdg", {{"XDG_CONFIG_DIRS", "xdg"}}, nullptr, true},
        // A folder below a shared one is a folder of its own.
        SharedRow{"BelowADataDirsEntry", "paylasim/a/uygulama", {{"XDG_DATA_DIRS", "paylasim/a"}}, nullptr,
                  false}),
    [](const auto& row) { return std::string(row.param.name); });

// Runs against the real folders of the machine and creates nothing in them.
TEST(SharedFolder, SystemPrefixesAreRefusedAsShared) {
  for (const char* prefix : {"/", "/usr", "/usr/local", "/opt"}) {
    std::error_code error_code;
    // A prefix that is absent here is skipped. The error_code overload reports trouble as false
    // instead of throwing.
    if (!fs::is_directory(prefix, error_code)) continue;
    auto r = check_tree_is_ours(prefix);
    ASSERT_FALSE(r) << prefix;
    // The reason must be the shared location, even though such a folder could also be refused for
    // lacking a manifest or write permission.
    EXPECT_NE(r.error().message.find("ortak bir klasör"), std::string::npos) << r.error().message;
  }
}

// -- the unpacked package ------------------------------------------------------------------------

struct UnpackedRow {
  const char* name;
  std::vector<Entry> entries;
  // A piece of the refusal message, so rows can tell apart failures of different steps.
  const char* expected;  // nullptr: accepted
};

void PrintTo(const UnpackedRow& row, std::ostream* os) { *os << row.name; }

class UnpackedTree : public testing::TestWithParam<UnpackedRow> {};

TEST_P(UnpackedTree, IsAWholeTreeOfTheOfferedVersionForThisMachine) {
  TempDir dir;
  const auto root = dir.path / "staging";
  make_tree(root, GetParam().entries);
  // The running test program serves as the sample of this machine, so the check compares against
  // whatever processor the tests were built for.
  auto r = check_unpacked_tree(root, "3.2.0", "bin/morvellan", "/proc/self/exe");
  if (!GetParam().expected) {
    EXPECT_TRUE(r) << r.error().message;
    return;
  }
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message.find(GetParam().expected), std::string::npos) << r.error().message;
}

using morvellan::test::plus;
using morvellan::test::replaced;
using morvellan::test::without;

// Each row breaks one thing and leaves the others valid, so the intended step is the one that
// refuses. NoVersionFile drops the manifest and builds a new one, so that the version file is
// missing from the list as well; merely removing the file gives the different message of
// AListedVersionFileMissing. The script row keeps mode 0755, so that only its content is wrong,
// and NotExecutable keeps a fitting program, so that only mode 0644 is wrong.
INSTANTIATE_TEST_SUITE_P(
    Table, UnpackedTree,
    testing::Values(
        UnpackedRow{"TheOfferedVersion", package_tree("3.2.0"), nullptr},
        UnpackedRow{"AnOlderVersion", package_tree("3.0.0"),
                    "paketteki sürüm (3.0.0) sunulan sürüm (3.2.0) değil"},
        UnpackedRow{"VersionWithoutLineBreak",
                    replaced(package_tree("3.2.0"), "share/morvellan/version",
                             {"share/morvellan/version", G::file, "3.2.0"}),
                    nullptr},
        UnpackedRow{"VersionWithTwoLines",
                    replaced(package_tree("3.2.0"), "share/morvellan/version",
                             {"share/morvellan/version", G::file, "3.2.0\n3.2.0\n"}),
                    "geçersiz"},
        UnpackedRow{"NoVersionFile",
                    morvellan::test::with_install_manifest(
                        without(without(package_tree("3.2.0"), "share/morvellan/install-manifest"),
                                "share/morvellan/version")),
                    "sürüm dosyası"},
        UnpackedRow{"AListedVersionFileMissing", without(package_tree("3.2.0"), "share/morvellan/version"),
                    "kurulum listesindeki share/morvellan/version pakette yok"},
        UnpackedRow{"NoManifest", without(package_tree("3.2.0"), "share/morvellan/install-manifest"),
                    "kurulum listesi"},
        UnpackedRow{"AFileTheManifestDoesNotList",
                    plus(package_tree("3.2.0"), {"share/morvellan/extra", G::file, "x"}),
                    "paketteki share/morvellan/extra kurulum listesinde yok"},
        UnpackedRow{"AListedFileMissing", without(package_tree("3.2.0"), "share/morvellan/data"),
                    "kurulum listesindeki share/morvellan/data pakette yok"},
        UnpackedRow{"NotAnElfProgram",
                    replaced(package_tree("3.2.0"), "bin/morvellan",
                             {"bin/morvellan", G::file, "#!/bin/sh\necho 3.2.0\n", 0755}),
                    "ELF programı değil"},
        UnpackedRow{
            "AnotherMachine",
            replaced(package_tree("3.2.0"), "bin/morvellan",
                     {"bin/morvellan", G::file, morvellan::test::other_machine_executable(183), 0755}),
            "bu bilgisayarın işlemcisi için değil"},
        UnpackedRow{"NotExecutable",
                    replaced(package_tree("3.2.0"), "bin/morvellan",
                             {"bin/morvellan", G::file, morvellan::test::this_machine_executable(), 0644}),
                    "çalıştırılabilir bin/morvellan yok"}),
    [](const auto& row) { return std::string(row.param.name); });

// -- the ELF check -------------------------------------------------------------------------------

struct MachineRow {
  const char* name;
  // Raw file content. A std::string with its own length can hold the zero bytes of an ELF header.
  std::string executable;
  const char* expected;  // nullptr: same machine
};

void PrintTo(const MachineRow& row, std::ostream* os) { *os << row.name; }

class SameMachine : public testing::TestWithParam<MachineRow> {};

// Takes the string by value, so the caller's copy stays as it was. The index is not checked and
// must lie inside the string.
std::string with_byte(std::string s, std::size_t at, char value) {
  s[at] = value;
  return s;
}

// Calls the machine check directly on a lone file, without a tree, manifest or version around it.
TEST_P(SameMachine, ComparesClassEncodingAndMachine) {
  TempDir dir;
  write_file(dir.path / "program", GetParam().executable);
  auto r = check_same_machine(dir.path / "program", "/proc/self/exe");
  if (!GetParam().expected) {
    EXPECT_TRUE(r) << r.error().message;
    return;
  }
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message.find(GetParam().expected), std::string::npos) << r.error().message;
}

// Byte 4 of an ELF file gives the word size (1 for 32 bits, 2 for 64) and byte 5 the byte order (1
// little, 2 big). The rows flip the host's own value, so they differ on any host: a 64-bit one has
// 2 and gets 1. The value 7 is neither and counts as corrupt. An unknown machine is reported in
// decimal, 0x1234 being 4660. The literal "\x7f" is split from "ELF" because the E would otherwise
// be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Table, SameMachine,
    testing::Values(
        MachineRow{"ThisMachine", morvellan::test::this_machine_executable("rest"), nullptr},
        MachineRow{"AArch64", morvellan::test::other_machine_executable(183), "AArch64"},
        MachineRow{"RiscV", morvellan::test::other_machine_executable(243), "RISC-V"},
        MachineRow{"UnknownMachine", morvellan::test::other_machine_executable(0x1234), "makine 4660"},
        MachineRow{"OtherWordSize",
                   with_byte(morvellan::test::this_machine_executable(), 4,
                             morvellan::test::this_machine_executable()[4] == 2 ? 1 : 2),
                   "bu bilgisayarın işlemcisi için değil"},
        MachineRow{"OtherByteOrder",
                   with_byte(morvellan::test::this_machine_executable(), 5,
                             morvellan::test::this_machine_executable()[5] == 1 ? 2 : 1),
                   "bu bilgisayarın işlemcisi için değil"},
        MachineRow{"BadClass", with_byte(morvellan::test::this_machine_executable(), 4, 7), "bozuk"},
        MachineRow{"Script", "#!/bin/sh\necho merhaba\n", "ELF programı değil"},
        MachineRow{"TooShort",
                   "\x7f"
                   "ELF",
                   "ELF programı değil"},
        MachineRow{"Empty", "", "ELF programı değil"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(VersionFile, IsReadWithoutItsLineBreak) {
  TempDir dir;
  make_tree(dir.path / "t", package_tree("3.2.0-rc.1"));
  auto v = read_version_file(dir.path / "t");
  ASSERT_TRUE(v) << v.error().message;
  // An exact comparison: a line break left at the end, or a lost "-rc.1" suffix, would fail it.
  EXPECT_EQ(*v, "3.2.0-rc.1");
}

}  // namespace
