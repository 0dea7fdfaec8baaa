// Installing an update on Windows, under Wine with real files and processes: the install place
// and its ownership, the checked installer kept for the restart, the user's fresh updates
// folder, the installer written and locked, and its start with the exact passive command line.
// The sample programs come from tests/windows/samples/make_samples.sh (MORVELLAN_UPDATE_SAMPLES).
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/update/install.hpp"
#include "platform/update/install_manifest.hpp"
#include "platform/update/install_tree.hpp"
#include "platform/update/restart.hpp"
#include "win32/core/wide.hpp"
#include "win32/update/command_line.hpp"
#include "win32/update/start_installer.hpp"
#include "win32/update/updates_folder.hpp"
#include "win32/update/verified_installer.hpp"

namespace morvellan::platform {
namespace {

namespace fs = std::filesystem;

fs::path samples_dir() {
  const char* dir = std::getenv("MORVELLAN_UPDATE_SAMPLES");
  return dir ? fs::path(widen(dir)) : fs::path();
}

// A file that is missing or can't be opened gives an empty vector, not an error, so a test that
// depends on the content has to check for that itself.
std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// Makes the missing parent folders and replaces an existing file. Binary mode keeps "\n" as one
// byte, so a list or mark is written exactly as the test spells it.
void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A folder of its own under the system's temporary folder, removed afterwards.
class TempFolder {
 public:
  // The process id keeps test programs running side by side apart, and the counter does the same
  // for two folders in one process. An id can come round again, so remains under the same name are
  // removed first. The space and the "ü" put each test's paths through quoting and wide
  // characters.
  TempFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    path_ = fs::path(base) / (L"morvellan güncelleme " + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(counter_++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  // Windows refuses to delete a read-only file, and some tests make one, so the attributes are
  // reset before the folder is removed. The error code keeps remove_all from throwing out of the
  // destructor.
  ~TempFolder() {
    std::error_code ignored;
    for (auto& entry : fs::recursive_directory_iterator(path_, ignored))
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

// --- the command line -------------------------------------------------------------------------

std::vector<std::wstring> split_as_windows_does(const std::wstring& command_line) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(command_line.c_str(), &count);
  // The strings are copied here because the array and its texts are one block, released by the
  // single LocalFree below.
  std::vector<std::wstring> out(arguments, arguments + count);
  LocalFree(arguments);
  return out;
}

// The parameter is the raw argument, before any quoting.
class QuotedArgument : public testing::TestWithParam<const wchar_t*> {};

// The argument stands between two others. Windows splits the first word, the program's name, by
// rules of its own, so the argument can't come first; "son" behind it shows that its quoting ends
// where it should.
TEST_P(QuotedArgument, IsSplitBackAsItWas) {
  const std::wstring argument = GetParam();
  auto split = split_as_windows_does(L"kurulum.exe " + quote_argument(argument) + L" son");
  // Unquoted, an empty argument would vanish and leave 2 parts, and "a b" would make 4.
  ASSERT_EQ(split.size(), 3u) << narrow(quote_argument(argument));
  EXPECT_EQ(split[1], argument) << narrow(quote_argument(argument));
  EXPECT_EQ(split[2], L"son");
}

INSTANTIATE_TEST_SUITE_P(Arguments, QuotedArgument,
                         testing::Values(L"/passive", L"", L"a b", L"C:\\Program Files\\Morvellan\\", L"a\"b",
                                         L"a\\\"b", L"a\\\\", L"\\\\sunucu\\paylaşım\\dosya", L"\"", L"\\",
                                         L"tab\there", L"son\\\\\"\\\\", L"Güncelleme 3.2.0 (deneme)"));

// The path with a space is quoted, the one without stays bare, and in both the switch follows
// after one space.
TEST(InstallerCommandLine, IsTheQuotedPathAndThePassiveSwitch) {
  EXPECT_EQ(installer_command_line(L"C:\\Users\\Ayşe Yılmaz\\AppData\\Local\\com.tessaro.morvellan\\updates\\"
                                   L"morvellan-3.2.0-setup.exe"),
            L"\"C:\\Users\\Ayşe Yılmaz\\AppData\\Local\\com.tessaro.morvellan\\updates\\morvellan-3.2.0-setup.exe\" "
            L"/passive");
  EXPECT_EQ(installer_command_line(L"C:\\u\\kurulum.exe"), L"C:\\u\\kurulum.exe /passive");
}

// The real start: a program in a folder with spaces and Turkish letters in its name reports the
// arguments Windows gave it.
TEST(StartInstaller, GivesTheProgramItsPathAndThePassiveSwitch) {
  TempFolder temp;
  const fs::path folder = temp.path() / L"Güncelleme klasörü";
  fs::create_directories(folder);
  const fs::path program = folder / L"morvellan 3.2.0 kurulum.exe";
  fs::copy_file(samples_dir() / L"show_arguments.exe", program);
  const fs::path report = temp.path() / L"arguments.txt";
  // The started program inherits this environment and writes its arguments to the named file. The
  // variable stays set in the test process until another test changes it.
  SetEnvironmentVariableW(L"MORVELLAN_ARGUMENTS_FILE", report.c_str());

  auto process = start_installer(program, folder);
  ASSERT_TRUE(process) << process.error().message;
  // Exit code and report are complete only once the process has ended, so a timeout stops the test
  // here.
  ASSERT_EQ(WaitForSingleObject(process->get(), 60000), WAIT_OBJECT_0);
  // A start value other than 0, so that a failed query can't pass for success.
  DWORD code = 99;
  GetExitCodeProcess(process->get(), &code);
  EXPECT_EQ(code, 0u);
  std::ifstream in(report, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // The whole report is compared, one argument to a line, so an extra argument would fail too.
  EXPECT_EQ(text, narrow(program.wstring()) + "\n/passive\n");
}

TEST(StartInstaller, MissingProgramIsAnError) {
  TempFolder temp;
  auto process = start_installer(temp.path() / L"yok.exe", temp.path());
  ASSERT_FALSE(process);
  EXPECT_NE(process.error().message.find("kurulum programı başlatılamadı"), std::string::npos);
}

// --- the updates folder and the written installer -----------------------------------------------

TEST(UpdatesFolder, IsMadeEmptyWhateverWasLeftThere) {
  TempFolder temp;
  const fs::path updates = temp.path() / L"com.tessaro.morvellan" / L"updates";
  write_text(updates / L"morvellan-3.1.0-setup.exe", "eski kurulum");
  write_text(updates / L"iç" / L"salt okunur.txt", "kalıntı");
  // DeleteFileW refuses a read-only file, so this leftover shows that the folder is emptied even
  // then.
  SetFileAttributesW((updates / L"iç" / L"salt okunur.txt").c_str(), FILE_ATTRIBUTE_READONLY);

  auto fresh = fresh_updates_folder(temp.path(), "com.tessaro.morvellan");
  ASSERT_TRUE(fresh) << fresh.error().message;
  EXPECT_EQ(*fresh, updates);
  EXPECT_TRUE(fs::is_directory(updates));
  EXPECT_TRUE(fs::is_empty(updates));
}

TEST(UpdatesFolder, IdThatIsNoFolderNameIsRefused) {
  TempFolder temp;
  // Joined to the base folder, "" and "." would name the base itself and ".." its parent; the ids
  // with separators would reach into other folders, and a colon has a meaning of its own in
  // Windows paths. Windows drops a trailing space, so the last id would land in the folder of the
  // id without it.
  for (const char* id : {"", ".", "..", "..\\dışarı", "a/b", "a:b", "com.tessaro.morvellan "}) {
    auto fresh = fresh_updates_folder(temp.path(), id);
    EXPECT_FALSE(fresh) << "'" << id << "'";
  }
  // A refused id must not leave a folder behind either.
  EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST(UpdatesFolder, AFileWhereTheFolderBelongsIsRefused) {
  TempFolder temp;
  // The id is a good name here, but a file already holds it, so no folder can be made under it.
  write_text(temp.path() / L"com.tessaro.morvellan", "dosya");
  EXPECT_FALSE(fresh_updates_folder(temp.path(), "com.tessaro.morvellan"));
}

TEST(WrittenInstaller, HoldsTheBytesAndNobodyMayChangeItWhileLocked) {
  TempFolder temp;
  const auto bytes = read_bytes(samples_dir() / L"installer-x64-3.2.0.exe");
  // Without this, a missing sample would be compared as empty bytes against an empty file.
  ASSERT_FALSE(bytes.empty());
  fs::path path;
  {
    auto written = write_installer(temp.path(), L"morvellan-3.2.0-setup.exe", bytes);
    ASSERT_TRUE(written) << written.error().message;
    // Copied out because the path is needed after the block, when the written installer and its
    // lock are gone.
    path = written->path;
    EXPECT_EQ(read_bytes(path), bytes);
    // This open shares everything, so a refusal can only come from what the lock's holder doesn't
    // share.
    HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    // Closed if it did open, so that this handle doesn't disturb the deletes below.
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    EXPECT_FALSE(DeleteFileW(path.c_str()));
    // Written only into a folder where that name is free.
    EXPECT_FALSE(write_installer(temp.path(), L"morvellan-3.2.0-setup.exe", bytes));
  }
  // The same delete succeeds once the block has ended, so it was the lock that prevented it
  // before.
  EXPECT_TRUE(DeleteFileW(path.c_str()));
}

// --- the install place and its ownership ---------------------------------------------------------

TEST(InstallPlace, IsTheProgramsOwnFolder) {
  auto place = install_place(L"C:\\Users\\ayse\\AppData\\Local\\Programs\\Morvellan\\morvellan.exe");
  ASSERT_TRUE(place) << place.error().message;
  EXPECT_EQ(place->root, fs::path(L"C:\\Users\\ayse\\AppData\\Local\\Programs\\Morvellan"));
  EXPECT_FALSE(install_place(L"C:\\morvellan.exe"));
  EXPECT_FALSE(install_place(L"morvellan.exe"));
  EXPECT_FALSE(install_place(L"Morvellan\\morvellan.exe"));

  auto running = find_install_place();
  ASSERT_TRUE(running) << running.error().message;
  wchar_t own[MAX_PATH];
  // With a null module Windows gives the path of the running program, here the test itself.
  GetModuleFileNameW(nullptr, own, MAX_PATH);
  EXPECT_EQ(running->executable, fs::path(own));
  EXPECT_EQ(running->root, fs::path(own).parent_path());
}

// An install tree as the installer leaves it: the program and its install manifest.
struct Tree {
  // Must stay the first member: root is built from temp and place from root, in the order of
  // declaration.
  TempFolder temp;
  fs::path root = temp.path() / L"Morvellan";
  InstallPlace place{root, root / L"morvellan.exe"};
  Tree() {
    write_text(root / L"morvellan.exe", "program");
    write_text(root / L"share" / L"morvellan" / L"version", "3.1.0\n");
    // The list names files and folders relative to the root, with forward slashes, and includes
    // itself. A file added to this tree needs its line here, and so does its folder, or the tree
    // counts as holding something foreign.
    write_text(root / L"share" / L"morvellan" / L"install-manifest",
               std::string(install_manifest_header) +
                   "\nmorvellan.exe\nshare\nshare/morvellan\nshare/morvellan/version\n"
                   "share/morvellan/install-manifest\n");
  }
};

// The second check would find a file left by the first one, because it wouldn't be in the list.
TEST(InstallTree, ListedAndWritableIsOurs) {
  Tree tree;
  auto ours = check_tree_is_ours(tree.root);
  EXPECT_TRUE(ours) << ours.error().message;
  // The write check leaves nothing behind.
  EXPECT_TRUE(check_tree_is_ours(tree.root));
}

struct NotOursCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  // A plain function pointer, so the lambdas in the rows can't capture anything; they get the tree
  // to spoil as their argument.
  void (*spoil)(const Tree&);
  const char* error_part;
};

class NotOurs : public testing::TestWithParam<NotOursCase> {};

constexpr std::string_view kAdministratorUpdates = "Bu kurulumu sistem yöneticisi günceller; ";

// Starts from a tree that passes the check and spoils one thing, so the error belongs to that
// change.
TEST_P(NotOurs, IsLeftToWhoeverInstalledIt) {
  Tree tree;
  GetParam().spoil(tree);
  auto ours = check_tree_is_ours(tree.root);
  ASSERT_FALSE(ours);
  // Windows' own text: the administrator, never a package manager.
  EXPECT_TRUE(ours.error().message.starts_with(std::string(kAdministratorUpdates))) << ours.error().message;
  EXPECT_EQ(ours.error().message.find("paket yöneticisi"), std::string::npos)
      << ours.error().message;
  EXPECT_NE(ours.error().message.find(GetParam().error_part), std::string::npos) << ours.error().message;
}

// In the deeper case the error names share/x, the topmost entry that isn't listed, and not the
// file y within it.
INSTANTIATE_TEST_SUITE_P(
    Trees, NotOurs,
    testing::Values(
        NotOursCase{"ForeignFile", [](const Tree& t) { write_text(t.root / L"başka.dll", "x"); },
                    "uygulamaya ait olmayan başka.dll var"},
        NotOursCase{"ForeignFileDeeper", [](const Tree& t) { write_text(t.root / L"share" / L"x" / L"y", "x"); },
                    "uygulamaya ait olmayan share/x var"},
        NotOursCase{"NoManifest",
                    [](const Tree& t) { fs::remove(t.root / L"share" / L"morvellan" / L"install-manifest"); },
                    "kurulum listesi yok"},
        NotOursCase{"BrokenManifest",
                    [](const Tree& t) {
                      // Replaces the list with a text that lacks the expected header line.
                      write_text(t.root / L"share" / L"morvellan" / L"install-manifest", "başka bir liste\n");
                    },
                    "kurulum listesi"},
        NotOursCase{"ReadOnlyFile",
                    [](const Tree& t) {
                      SetFileAttributesW((t.root / L"morvellan.exe").c_str(), FILE_ATTRIBUTE_READONLY);
                    },
                    "morvellan.exe yazılamıyor"},
        NotOursCase{"NoFolder", [](const Tree& t) { fs::remove_all(t.root); }, "kurulum klasörü bulunamadı"},
        // What the installer leaves in a machine-wide install: its mark, no install manifest.
        NotOursCase{"MachineWide",
                    [](const Tree& t) {
                      // With the list gone as in NoManifest, the different error text shows that
                      // the mark is looked at before the missing list is reported.
                      fs::remove(t.root / L"share" / L"morvellan" / L"install-manifest");
                      write_text(t.root / L"share" / L"morvellan" / L"managed", "machine\n");
                    },
                    "bilgisayarın tüm kullanıcıları için kurulmuş"},
        // The mark decides even beside a list that would be complete.
        NotOursCase{"MachineWideWithList",
                    [](const Tree& t) { write_text(t.root / L"share" / L"morvellan" / L"managed", "machine\n"); },
                    "bilgisayarın tüm kullanıcıları için kurulmuş"}),
    [](const testing::TestParamInfo<NotOursCase>& info) { return std::string(info.param.name); });

// --- the install step ------------------------------------------------------------------------------

TEST(InstallPackage, KeepsAnX64InstallerOfTheOfferedVersionForTheRestart) {
  // The kept installer is shared by the whole process, so one left by an earlier test is taken out
  // before the install.
  Tree tree;
  (void)take_verified_installer();
  const auto bytes = read_bytes(samples_dir() / L"installer-x64-3.2.0.exe");
  auto installed = install_package(bytes, tree.place, {"3.2.0"});
  ASSERT_TRUE(installed) << installed.error().message;
  auto kept = take_verified_installer();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->bytes, bytes);
  EXPECT_EQ(kept->version, "3.2.0");
  // Taking hands the installer over, so a second call finds nothing.
  EXPECT_FALSE(take_verified_installer());
  // Nothing of the install changed.
  EXPECT_EQ(read_bytes(tree.root / L"morvellan.exe"), std::vector<std::uint8_t>({'p', 'r', 'o', 'g', 'r', 'a', 'm'}));
}

struct RefusedPackage {
  const char* sample;
  // The version offered to install_package, not the one inside the sample.
  const char* version;
  const char* error_part;
};

class InstallRefused : public testing::TestWithParam<RefusedPackage> {};

// A refusal must leave no installer for the restart, and the tree must still pass the ownership
// check.
TEST_P(InstallRefused, KeepsNothingAndChangesNothing) {
  Tree tree;
  (void)take_verified_installer();
  auto installed = install_package(read_bytes(samples_dir() / widen(GetParam().sample)), tree.place,
                                   {GetParam().version});
  ASSERT_FALSE(installed);
  EXPECT_NE(installed.error().message.find(GetParam().error_part), std::string::npos) << installed.error().message;
  EXPECT_FALSE(take_verified_installer());
  EXPECT_TRUE(check_tree_is_ours(tree.root));
}

// Each row fails for one reason: the wrong processor, another version than the offered one, no
// version information, or no Windows program at all.
INSTANTIATE_TEST_SUITE_P(Samples, InstallRefused,
                         testing::Values(RefusedPackage{"installer-x86-3.2.0.exe", "3.2.0", "işlemcisi için değil"},
                                         RefusedPackage{"installer-x64-3.3.0.exe", "3.2.0", "sürümü (3.3.0)"},
                                         RefusedPackage{"installer-x64-none.exe", "3.2.0", "sürüm bilgisi"},
                                         RefusedPackage{"not-a-program.exe", "3.2.0", "Windows programı değil"}));

TEST(InstallPackage, TreeThatIsNotOursIsRefusedFirst) {
  Tree tree;
  // The package itself is the one accepted above, so only this unlisted file can cause the
  // refusal.
  write_text(tree.root / L"başka.txt", "x");
  (void)take_verified_installer();
  auto installed = install_package(read_bytes(samples_dir() / L"installer-x64-3.2.0.exe"), tree.place, {"3.2.0"});
  ASSERT_FALSE(installed);
  EXPECT_NE(installed.error().message.find("başka.txt"), std::string::npos) << installed.error().message;
  EXPECT_FALSE(take_verified_installer());
}

// --- the probe run ---------------------------------------------------------------------------------

TEST(ProbeExecutable, ReportsHowTheProgramEnded) {
  TempFolder temp;
  const fs::path report = temp.path() / L"probe.txt";
  SetEnvironmentVariableW(L"MORVELLAN_ARGUMENTS_FILE", report.c_str());
  // The time is the longest the probe may run.
  auto ok = probe_executable(samples_dir() / L"show_arguments.exe", std::chrono::seconds(60));
  EXPECT_TRUE(ok) << ok.error().message;
  std::ifstream in(report, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // Only the end is compared: the one argument after the program's path has to be --probe.
  EXPECT_TRUE(text.ends_with("\n--probe\n")) << text;

  // Without its report file it ends with 2.
  SetEnvironmentVariableW(L"MORVELLAN_ARGUMENTS_FILE", nullptr);
  auto failed = probe_executable(samples_dir() / L"show_arguments.exe", std::chrono::seconds(60));
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().message.find("çıkış kodu 2"), std::string::npos) << failed.error().message;

  // A program that can't be started is a failed probe too.
  EXPECT_FALSE(probe_executable(temp.path() / L"yok.exe", std::chrono::seconds(5)));
}

}  // namespace
}  // namespace morvellan::platform
