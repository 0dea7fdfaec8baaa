/*
 * Runs the package installer against a real tree in a temporary folder and checks what is on disk
 * after success, refusal, kill, roll-back and clean-up. The fixture unpacks a 3.1.0 install and
 * snapshots it as a map from path to contents; tests take further snapshots around a call and
 * compare them, and list the names beside the tree to catch leftover folders. Tables of rows feed
 * the refusals, the trial start of an executable and the derivation of the prefix from an
 * executable's path. Error checks look for pieces of the Turkish messages, so rewording one can
 * break a test.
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
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "install_fixtures.hpp"
#include "lib/config.hpp"
#include "platform/update/archive.hpp"
#include "platform/update/install.hpp"
#include "platform/update/install_tree.hpp"
#include "platform/update/installer.hpp"
#include "platform/update/restart.hpp"

namespace {

namespace fs = std::filesystem;
using morvellan::platform::install_package;
using morvellan::platform::install_place;
using morvellan::platform::InstallPlace;
using morvellan::platform::old_install_path;
using morvellan::platform::PackageExpectation;
using morvellan::platform::probe_executable;
using morvellan::platform::remove_old_install;
using morvellan::platform::Result;
using morvellan::platform::roll_back_install;
using morvellan::test::bytes;
using morvellan::test::Entry;
using morvellan::test::make_archive;
using morvellan::test::package_tree;
using morvellan::test::plus;
using morvellan::test::replaced;
using morvellan::test::without;
using G = morvellan::test::EntryKind;

// Name of the file that tells the updater's own folders from a user's folder of the same name;
// clean-up and roll-back depend on it.
constexpr const char* mark = ".morvellan-updater";

// A file that can't be opened reads as an empty string, so a missing file and an empty one look
// the same here.
std::string read_file(const fs::path& path) {
  std::ifstream d(path, std::ios::binary);
  std::ostringstream s;
  s << d.rdbuf();
  return s.str();
}

// The tree as path → contents (links as "-> target"), to compare trees byte for byte; the
// updater's mark at the top only when asked.
std::map<std::string, std::string> tree(const fs::path& root, bool with_mark = false) {
  // Modes and times are not recorded: two trees that differ only in permissions compare equal.
  std::map<std::string, std::string> s;
  // The iterator doesn't descend into linked folders by default, so a link contributes one entry
  // and nothing from behind it.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    auto name = it->path().lexically_relative(root).string();
    // The name is relative to the root, so this matches the mark at the top only; a file of that
    // name in a subfolder would still be compared.
    if (name == mark && !with_mark) continue;
    // Links are tested first because is_directory() follows them: a link to a folder would
    // otherwise be recorded as a plain folder.
    if (it->is_symlink())
      s[name] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_directory())
      s[name] = "/";
    else
      s[name] = read_file(it->path());
  }
  return s;
}

// The tree a package of `entries` unpacks to.
std::map<std::string, std::string> tree_of(const std::vector<Entry>& entries) {
  // mkdtemp overwrites the X's in place, so it needs a writable buffer; afterwards the same string
  // holds the real path.
  std::string tmpl = (fs::temp_directory_path() / "agac-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return {};
  (void)morvellan::platform::unpack_archive(bytes(make_archive(entries)), tmpl);
  // The snapshot must be taken before the folder is removed. The unpack result is dropped, so a
  // failed unpack shows only as a map that doesn't match.
  auto result = tree(tmpl);
  fs::remove_all(tmpl);
  return result;
}

// The version is what the caller expects, apart from what the entries contain, so a test can pair
// a 3.0.0 package with an expected 3.2.0.
Result<> install(const std::vector<Entry>& entries, const InstallPlace& place, const std::string& version) {
  return install_package(bytes(make_archive(entries)), place, PackageExpectation{version});
}

// Makes the missing parent folders and replaces existing contents. The temporary stream is closed
// when its statement ends, so the file is complete on return.
void write_file(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// Gives each test its own base folder with the install in <base>/morvellan, so whatever an
// install, a kill or a roll-back leaves appears next to it in that base folder and goes with it in
// TearDown.
class Install : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "kurulum-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    base_dir_ = tmpl;
    // mkdtemp creates the folder for its owner alone (0700). Others get read and search rights
    // here so that an install run as an ordinary user can reach the tree, while writing stays with
    // the owner.
    fs::permissions(base_dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    // The place is worked out before any of these folders exist. For
    // <base>/morvellan/bin/morvellan the root is <base>/morvellan.
    place_ = *install_place(base_dir_ / "morvellan" / "bin" / "morvellan");
    // An install of 3.1.0, with one file the next version no longer has.
    fs::create_directories(place_.root);
    // The package's own manifest is left out because it wouldn't list the extra file; one that
    // does is written below.
    auto r = morvellan::platform::unpack_archive(
        bytes(make_archive(plus(without(package_tree("3.1.0"), "share/morvellan/install-manifest"),
                                {"share/morvellan/only-in-old", G::file, "yalnız eskide"}))),
        place_.root);
    ASSERT_TRUE(r) << r.error().message;
    // The extra file has to be listed: the installer refuses a tree that holds files it doesn't
    // know, and then every successful update in these tests would fail.
    write_file(
        place_.root / "share/morvellan/install-manifest",
        morvellan::test::install_manifest_for(plus(package_tree("3.1.0"), {"share/morvellan/only-in-old"})));
    // Taken last, so the snapshot includes the manifest just written.
    old_tree_ = tree(place_.root);
  }
  void TearDown() override { fs::remove_all(base_dir_); }

  // Only the install tree, and what the install keeps, beside it.
  std::set<std::string> siblings() {
    // Returns bare names, the install's own "morvellan" among them; an unpacking folder left
    // behind would appear as an extra name.
    std::set<std::string> s;
    for (const auto& e : fs::directory_iterator(base_dir_)) s.insert(e.path().filename().string());
    return s;
  }

  fs::path base_dir_;
  InstallPlace place_;
  std::map<std::string, std::string> old_tree_;
};

TEST_F(Install, SwapsTheTreeAndKeepsTheOldOneUntilCleanUp) {
  auto r = install(package_tree("3.2.0"), place_, "3.2.0");
  ASSERT_TRUE(r) << r.error().message;

  // The installed tree is the package's, exactly (no mark left in it), and may be updated again.
  EXPECT_EQ(tree(place_.root, true), tree_of(package_tree("3.2.0")));
  EXPECT_FALSE(fs::exists(place_.root / "share/morvellan/only-in-old"));  // a replaced tree, not a merge
  EXPECT_TRUE(morvellan::platform::check_tree_is_ours(place_.root));
  // The old tree is kept aside with the updater's mark.
  EXPECT_EQ(tree(old_install_path(place_)), old_tree_);
  // The comparison above leaves the mark out, so its presence needs a check of its own.
  EXPECT_TRUE(fs::exists(old_install_path(place_) / mark));
  EXPECT_EQ(siblings(), (std::set<std::string>{"morvellan", "morvellan.eski"}));

  remove_old_install(place_);
  EXPECT_EQ(siblings(), (std::set<std::string>{"morvellan"}));
  // The clean-up must take away the kept tree without changing the new one.
  EXPECT_EQ(tree(place_.root, true), tree_of(package_tree("3.2.0")));
}

TEST_F(Install, ASecondUpdateReplacesTheKeptTree) {
  ASSERT_TRUE(install(package_tree("3.2.0"), place_, "3.2.0"));
  // Taken between the two updates: the second one must keep this 3.2.0 tree, and the 3.1.0 tree
  // kept by the first gives way to it.
  auto middle = tree(place_.root);
  auto r = install(package_tree("3.3.0"), place_, "3.3.0");
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(read_file(place_.root / "share/morvellan/version"), "3.3.0\n");
  EXPECT_EQ(tree(old_install_path(place_)), middle);
}

// One way an install is refused. "prepare" spoils the installed side before the snapshot,
// "package" is what gets installed, and "expected" is a piece of the error message, not all of it.
struct InstallRefusalRow {
  const char* name;
  std::function<void(const InstallPlace&)> prepare;
  std::vector<Entry> package;
  const char* expected;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the row type's
// namespace; without it a failing row would be printed as raw bytes.
void PrintTo(const InstallRefusalRow& line, std::ostream* os) { *os << line.name; }

// Joins the fixture's installed tree with a row parameter, so SetUp has already built a fresh
// 3.1.0 install when a row's "prepare" runs.
class InstallRefusal : public Install, public testing::WithParamInterface<InstallRefusalRow> {};

TEST_P(InstallRefusal, LeavesTheInstalledTreeAsItWas) {
  GetParam().prepare(place_);
  // Snapshots come after "prepare", which may itself change the tree. The mark is included, so a
  // refusal that left one in the tree would show.
  auto before = tree(place_.root, true);
  auto siblings_before = siblings();
  // The expected version is 3.2.0 for all rows; that alone is why the 3.0.0 package is refused.
  auto r = install(GetParam().package, place_, "3.2.0");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message.find(GetParam().expected), std::string::npos) << r.error().message;
  EXPECT_EQ(tree(place_.root, true), before);
  EXPECT_EQ(siblings(), siblings_before);  // the unpacking folder is gone too
}

// For rows where the package is at fault and the installed tree stays acceptable.
auto nothing = [](const InstallPlace&) {};

// The first four rows spoil the installed side, the rest the package. Where the executable is
// missing or a link, the package manifest is generated again from the changed entries, so that the
// list agrees with the contents and the executable itself is the reason for the refusal. Row names
// become test names, so they must be unique and use only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, InstallRefusal,
    testing::Values(
        InstallRefusalRow{"SharedPrefix",
                          [](const InstallPlace& y) { write_file(y.root / "include/baska.h", "x"); },
                          package_tree("3.2.0"), "paket yöneticisiyle güncellenir"},
        InstallRefusalRow{"OtherProgramInBin",
                          [](const InstallPlace& y) { write_file(y.root / "bin/baska-arac", "x"); },
                          package_tree("3.2.0"), "bin/baska-arac"},
        InstallRefusalRow{
            "NoInstallManifest",
            [](const InstallPlace& y) { fs::remove(y.root / "share/morvellan/install-manifest"); },
            package_tree("3.2.0"), "kurulum listesi yok"},
        InstallRefusalRow{
            "AnotherProgramsOldTree",
            [](const InstallPlace& y) { write_file(old_install_path(y) / "kendi-dosyam", "x"); },
            package_tree("3.2.0"), "güncelleyicinin değil"},
        InstallRefusalRow{"OlderVersion", nothing, package_tree("3.0.0"), "paketteki sürüm (3.0.0)"},
        InstallRefusalRow{
            "OtherMachine", nothing,
            replaced(package_tree("3.2.0"), "bin/morvellan",
                     {"bin/morvellan", G::file, morvellan::test::other_machine_executable(183), 0755}),
            "bu bilgisayarın işlemcisi için değil"},
        InstallRefusalRow{"NoPackageManifest", nothing,
                          without(package_tree("3.2.0"), "share/morvellan/install-manifest"),
                          "kurulum listesi"},
        InstallRefusalRow{"UnlistedFile", nothing, plus(package_tree("3.2.0"), {"bin/extra", G::file, "x"}),
                          "bin/extra kurulum listesinde yok"},
        InstallRefusalRow{
            "NoExecutable", nothing,
            morvellan::test::with_install_manifest(without(without(package_tree("3.2.0"), "bin/morvellan"),
                                                           "share/morvellan/install-manifest")),
            "bin/morvellan"},
        InstallRefusalRow{
            "NotExecutable", nothing,
            replaced(package_tree("3.2.0"), "bin/morvellan",
                     {"bin/morvellan", G::file, morvellan::test::this_machine_executable(), 0644}),
            "bin/morvellan"},
        InstallRefusalRow{"ExecutableIsALink", nothing,
                          morvellan::test::with_install_manifest(plus(
                              replaced(without(package_tree("3.2.0"), "share/morvellan/install-manifest"),
                                       "bin/morvellan", {"bin/morvellan", G::symlink, "real"}),
                              {"bin/real", G::file, morvellan::test::this_machine_executable(), 0755})),
                          "bin/morvellan"},
        InstallRefusalRow{"EscapingPath", nothing, plus(package_tree("3.2.0"), {"../disari", G::file, "x"}),
                          "dışına"},
        InstallRefusalRow{"EmptyPackage", nothing, {}, "kurulum listesi"}),
    [](const auto& row) { return std::string(row.param.name); });

// Who updates an installation is known before any request: a tree of the updater's own updates
// itself; any other is the package manager's, and the check refuses it with that same text rather
// than asking the server (nothing listens on the endpoint's port).
TEST_F(Install, ATreeNotWhollyOursIsUpdatedElsewhereAndNeverChecked) {
  morvellan::platform::UpdateSettings settings;
  settings.url = "https://localhost:9/guncelleme.json";
  settings.public_key = morvellan::build_config().program.update_public_key;
  settings.running_version = "3.1.0";
  settings.install_place = place_;
  auto client = morvellan::platform::UpdateClient::create(settings);
  ASSERT_TRUE(client) << client.error().message;
  // No value means this install updates itself.
  EXPECT_EQ(client->updated_elsewhere(), std::nullopt);

  write_file(place_.root / "bin/baska-arac", "x");
  // The same client now gives a different answer, so the tree is looked at on each call and not
  // just when the client is created.
  auto who = client->updated_elsewhere();
  ASSERT_TRUE(who);
  EXPECT_TRUE(who->starts_with("Bu kurulum sistemin paket yöneticisiyle güncellenir")) << *who;
  EXPECT_NE(who->find("bin/baska-arac"), std::string::npos) << *who;
  auto checked = client->check();
  ASSERT_FALSE(checked);
  // Equal text shows that the check stopped at the ownership test; a failed connection would give
  // another message.
  EXPECT_EQ(checked.error().message, *who);
}

TEST_F(Install, GarbageIsRefusedBeforeTheTreeIsTouched) {
  // 5000 equal bytes form no archive, so the install has to fail while reading the package, before
  // it makes a folder beside the tree.
  std::string garbage(5000, 'z');
  EXPECT_FALSE(install_package(bytes(garbage), place_, {"3.2.0"}));
  EXPECT_EQ(tree(place_.root), old_tree_);
  EXPECT_EQ(siblings(), (std::set<std::string>{"morvellan"}));
}

TEST_F(Install, ATreeThatIsNotWritableIsAClearError) {
  // Built up front, so the restricted run only has to install it.
  auto package = make_archive(package_tree("3.2.0"));
  // Root may write anywhere: run the install as an ordinary user.
  const auto answer = morvellan::test::run_without_write_access(base_dir_.string(), [&] {
    auto r = install_package(bytes(package), place_, {"3.2.0"});
    // The outcome comes back as text. The word for success contains neither of the pieces looked
    // for below, so an install that went through would fail the test.
    return r ? std::string("BASARILI") : r.error().message;
  });
  ASSERT_TRUE(answer);
  const std::string& text = *answer;
  EXPECT_NE(text.find("yazma izni yok"), std::string::npos) << text;
  EXPECT_NE(text.find("paket yöneticisiyle"), std::string::npos) << text;
  EXPECT_EQ(tree(place_.root), old_tree_);
}

TEST_F(Install, AKillAtAnyMomentLeavesACompleteTree) {
  // Installs alternate between two versions in a child that is killed at staggered moments;
  // whenever it dies, <prefix> must hold one whole version, and the clean-up must leave a tree
  // that the next install can replace.
  constexpr std::size_t padding = 4 << 20;
  // 4 << 20 is 4,194,304. Larger trees make each install take longer, which gives the kills more
  // chance to land in the middle of one.
  const auto a = make_archive(package_tree("A", padding));
  const auto b = make_archive(package_tree("B", padding));
  // "old" belongs here because an early kill can come before the first swap has happened.
  const std::map<std::string, std::map<std::string, std::string>> all_trees = {
      {"old", old_tree_},
      {"A", tree_of(package_tree("A", padding))},
      {"B", tree_of(package_tree("B", padding))}};
  // Compares without the mark, since a swap cut short may leave one in the installed tree although
  // all its files are there.
  auto which_tree = [&] {
    auto current = tree(place_.root);
    for (const auto& [name, whole] : all_trees)
      if (current == whole) return name;
    return std::string("partial");
  };
  for (int kind = 0; kind < 12; ++kind) {
    // The child works on the same folders on disk but on its own copy of memory, so nothing it
    // does can disturb the snapshots held here.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Endless on purpose: the child must never return into the test runner, and only the SIGKILL
      // ends it. It installs A, B, A and so on, and drops failures because the next round simply
      // tries again.
      for (int i = 0;; ++i) (void)install_package(bytes(i % 2 ? b : a), place_, {i % 2 ? "B" : "A"});
    }
    // The waits run from 15 ms for the first kill, then 52 and 89, to 15 + 37 * 11 = 422 ms for
    // the last, so the kills fall at different stages of an install.
    std::this_thread::sleep_for(std::chrono::milliseconds(15 + 37 * kind));
    kill(child, SIGKILL);
    // Besides reaping the child, this makes sure it is gone before the tree is read; otherwise the
    // snapshot could race with its last writes.
    waitpid(child, nullptr, 0);
    EXPECT_NE(which_tree(), "partial") << "after kill " << kind;
    // Takes away both a kept tree and a half-filled unpacking folder, so the next round starts
    // with the install alone.
    remove_old_install(place_);
    EXPECT_EQ(siblings(), (std::set<std::string>{"morvellan"})) << "kill " << kind;
  }
  auto r = install(package_tree("3.2.0"), place_, "3.2.0");
  EXPECT_TRUE(r) << r.error().message;
}

TEST_F(Install, RollBackPutsTheOldTreeBackByteForByte) {
  ASSERT_TRUE(install(package_tree("3.2.0"), place_, "3.2.0"));
  auto r = roll_back_install(place_);
  ASSERT_TRUE(r) << r.error().message;
  // Compared with the mark included: the kept tree carried one, and the roll-back has to take it
  // off again.
  EXPECT_EQ(tree(place_.root, true), old_tree_);
  // The rolled-back 3.2.0 tree is not kept under any name.
  EXPECT_EQ(siblings(), (std::set<std::string>{"morvellan"}));
  // And the next update replaces it as before.
  EXPECT_TRUE(install(package_tree("3.2.0"), place_, "3.2.0"));
}

TEST_F(Install, RollBackNeedsTheTreeTheUpdaterKept) {
  // The folder has the right name but no mark, so it can't be taken for a tree the updater kept.
  write_file(old_install_path(place_) / "kendi-dosyam", "x");
  auto before = tree(old_install_path(place_), true);
  auto r = roll_back_install(place_);
  ASSERT_FALSE(r);
  EXPECT_EQ(tree(place_.root, true), old_tree_);
  EXPECT_EQ(tree(old_install_path(place_), true), before);
}

TEST_F(Install, CleanUpRemovesOnlyFoldersWithTheMark) {
  const auto kept = old_install_path(place_);
  write_file(kept / "kendi-dosyam", "x");                        // someone's own folder of that name
  write_file(base_dir_ / ".morvellan.yeni-abc123/bin/x", "x");   // unmarked, not empty
  fs::create_directories(base_dir_ / ".morvellan.yeni-empty1");  // made, not yet marked
  write_file(base_dir_ / ".morvellan.yeni-def456" / mark, "");
  write_file(base_dir_ / ".morvellan.yeni-def456/bin/x", "x");
  write_file(place_.root / mark, "");  // an interrupted swap's trace in the tree itself
  remove_old_install(place_);
  // The marked folder and the empty one are gone; the two that hold files without a mark stay. In
  // the install itself only the mark is removed, as the last check shows.
  EXPECT_EQ(siblings(), (std::set<std::string>{".morvellan.yeni-abc123", "morvellan", "morvellan.eski"}));
  EXPECT_EQ(read_file(kept / "kendi-dosyam"), "x");
  EXPECT_EQ(tree(place_.root, true), old_tree_);

  // The mark alone decides: the same folder, user file included, is now removed.
  write_file(kept / mark, "");
  remove_old_install(place_);
  EXPECT_EQ(siblings(), (std::set<std::string>{".morvellan.yeni-abc123", "morvellan"}));
}

// A folder of the user's that looks like a tree the updater kept (marked, a whole old version),
// and <prefix>.eski a link to it: neither the clean-up nor the roll-back goes through the link.
TEST_F(Install, AKeptTreeThatIsALinkIsNeverFollowed) {
  const auto users = base_dir_ / "belgelerim";
  write_file(users / "not.txt", "kaybolmasın");
  write_file(users / mark, "");
  // Snapshot values of "/" and "-> ..." stand for folders and links, so only regular files are
  // copied; write_file makes their folders.
  for (const auto& [path, content] : tree_of(package_tree("3.0.0")))
    if (content != "/" && !content.starts_with("-> ")) write_file(users / path, content);
  const auto users_tree = tree(users, true);
  fs::create_symlink(users, old_install_path(place_));

  remove_old_install(place_);
  EXPECT_EQ(tree(users, true), users_tree);
  // is_symlink looks at the link itself, so this proves that the link survived and not merely its
  // target.
  EXPECT_TRUE(fs::is_symlink(old_install_path(place_)));

  auto r = roll_back_install(place_);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message.find("bir bağlantı"), std::string::npos) << r.error().message;
  EXPECT_EQ(tree(users, true), users_tree);
  EXPECT_EQ(tree(place_.root, true), old_tree_);
  EXPECT_TRUE(fs::is_symlink(old_install_path(place_)));

  // An install refuses it as before, and leaves it and the folder it leads to alone.
  EXPECT_FALSE(install(package_tree("3.2.0"), place_, "3.2.0"));
  EXPECT_EQ(tree(users, true), users_tree);
  EXPECT_EQ(tree(place_.root, true), old_tree_);
}

// -- the probe run before the hand-over ----------------------------------------------------------

std::string read_whole(const fs::path& path) { return read_file(path); }

// "make" fills the given empty folder and returns the path to probe, which need not exist, as in
// the row for a missing program.
struct ProbeRow {
  const char* name;
  std::function<fs::path(const fs::path& dir)> make;  // the executable to probe
  const char* expected;                               // nullptr: it starts
};

void PrintTo(const ProbeRow& row, std::ostream* os) { *os << row.name; }

class Probe : public testing::TestWithParam<ProbeRow> {};

fs::path executable_file(const fs::path& dir, const std::string& content) {
  write_file(dir / "program", content);
  // Sets the mode to exactly 0700, since a newly written file has no execute bit. Linux won't run
  // a file that is still open for writing, so it matters that write_file has already closed it.
  fs::permissions(dir / "program", fs::perms::owner_all);
  return dir / "program";
}

TEST_P(Probe, TellsWhetherTheExecutableStarts) {
  std::string tmpl = (fs::temp_directory_path() / "yoklama-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  // The second argument limits the wait to 500 ms, so the row that sleeps for 600 seconds ends
  // with an error soon.
  auto r = probe_executable(GetParam().make(dir), std::chrono::milliseconds(500));
  // Nothing the probe printed reached this process's output (it would show in the test log).
  if (!GetParam().expected) {
    EXPECT_TRUE(r) << r.error().message;
  } else {
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message.find(GetParam().expected), std::string::npos) << r.error().message;
  }
  fs::remove_all(dir);
}

// The sleeping script uses exec, so sleep replaces the shell and no second process outlives the
// probe. The crashing one sends the signal to its own shell through $$.
INSTANTIATE_TEST_SUITE_P(
    Table, Probe,
    testing::Values(
        ProbeRow{"ExitsZero",
                 [](const fs::path& d) {
                   // Exits with 3 unless the first argument is --probe, so success also proves
                   // that the probe passes it. Both outputs are written to, and neither may make
                   // the probe fail.
                   return executable_file(
                       d, "#!/bin/sh\n[ \"$1\" = --probe ] || exit 3\necho out; echo err >&2\n");
                 },
                 nullptr},
        ProbeRow{"ExitsNonZero", [](const fs::path& d) { return executable_file(d, "#!/bin/sh\nexit 4\n"); },
                 "çıkış kodu 4"},
        ProbeRow{"Missing", [](const fs::path& d) { return d / "yok"; }, "başlatılamadı"},
        ProbeRow{"NotAProgram", [](const fs::path& d) { return executable_file(d, std::string(64, 'z')); },
                 "başlatılamadı"},
        // A real program whose library can't be found: the dynamic loader refuses it.
        ProbeRow{"MissingLibrary",
                 [](const fs::path& d) {
                   // Changes "libc.so.6" to "libX.so.6" in a copy of the program. The length stays
                   // the same, so no offset in the file moves, and the ending null byte in the
                   // search makes it match the end of the name.
                   std::string program = read_whole("/bin/true");
                   auto at = program.find(std::string("libc.so.6") + '\0');
                   if (at != std::string::npos) program[at + 3] = 'X';
                   return executable_file(d, program);
                 },
                 "çıkış kodu 127"},
        ProbeRow{"NeverEnds",
                 [](const fs::path& d) { return executable_file(d, "#!/bin/sh\nexec sleep 600\n"); },
                 "yanıt vermedi"},
        ProbeRow{"Crashes",
                 [](const fs::path& d) { return executable_file(d, "#!/bin/sh\nkill -SEGV $$\n"); },
                 "çöktü"}),
    [](const auto& row) { return std::string(row.param.name); });

// "root" is the prefix expected for the executable's path.
struct PlaceRow {
  const char* executable;
  const char* root;  // nullptr: refused
};

class InstallPlaceTable : public testing::TestWithParam<PlaceRow> {};

// Works on paths that need not exist on disk. The prefix is the folder above "bin", and the
// executable's path is handed back unchanged.
TEST_P(InstallPlaceTable, PrefixComesFromBin) {
  auto y = install_place(GetParam().executable);
  if (!GetParam().root) {
    EXPECT_FALSE(y);
    return;
  }
  ASSERT_TRUE(y) << y.error().message;
  EXPECT_EQ(y->root, GetParam().root);
  EXPECT_EQ(y->executable, GetParam().executable);
}

// The refused rows are a prefix that would be the file system's root, two whose folder isn't
// called "bin", and a relative path.
INSTANTIATE_TEST_SUITE_P(
    Table, InstallPlaceTable,
    testing::Values(PlaceRow{"/opt/morvellan/bin/morvellan", "/opt/morvellan"},
                    PlaceRow{"/home/k/.local/opt/morvellan/bin/morvellan", "/home/k/.local/opt/morvellan"},
                    PlaceRow{"/bin/morvellan", nullptr},
                    PlaceRow{"/work/main/build/x/src/morvellan", nullptr}, PlaceRow{"bin/morvellan", nullptr},
                    PlaceRow{"/opt/morvellan/sbin/morvellan", nullptr}));

}  // namespace
