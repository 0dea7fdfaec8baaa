// The whole Windows update path short of the restart, under Wine against the local HTTPS test
// panel (tests/windows/with_panel.py with update_panel_responses.json): the manifest is fetched
// through WinHTTP, the installer downloaded, its minisign signature (made with the test record's
// key by the minisign tool) verified, and the installer checked and kept for the restart.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/update/install_manifest.hpp"
#include "platform/update/installer.hpp"
#include "win32/core/wide.hpp"
#include "win32/update/verified_installer.hpp"

namespace morvellan::platform {
namespace {

namespace fs = std::filesystem;

// An unset variable reads as empty, so SetUp needs one test for unset and empty alike; building a
// string from a null pointer would be undefined.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A file that can't be opened gives an empty vector, not an error.
std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// The parent folders come first because ofstream doesn't create them. Binary mode keeps line ends
// as written.
void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Gives each test a fresh install tree and a way to build update clients against the panel. The
// kept installer lives outside the fixture, so SetUp takes and drops one left by an earlier test;
// otherwise a refusal test could find it and fail.
class UpdateClientFlow : public testing::Test {
 protected:
  void SetUp() override {
    port_ = environment("MORVELLAN_PANEL_PORT");
    samples_ = widen(environment("MORVELLAN_UPDATE_SAMPLES"));
    if (port_.empty() || samples_.empty() || environment("MORVELLAN_UPDATE_PUBLIC_KEY").empty())
      GTEST_FAIL() << "run through tests/windows/with_panel.py with --samples and --minisign-dir";
    std::ifstream file(environment("MORVELLAN_TEST_CERTIFICATE"), std::ios::binary);
    certificate_.assign(std::istreambuf_iterator<char>(file), {});

    // An install tree as the installer leaves it.
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps runs at the same time apart. Tests in one process share the folder, so
    // it is cleared before each is set up.
    root_ = fs::path(temp) / (L"Morvellan güncelleme akışı " + std::to_wstring(GetCurrentProcessId()));
    fs::remove_all(root_);
    write_text(root_ / L"morvellan.exe", "program");
    // The manifest lists the files and folders written here, itself included.
    // FolderThatIsNotOursGetsNoOffer depends on that: the one file it adds is the only unlisted
    // one.
    write_text(root_ / L"share" / L"morvellan" / L"install-manifest",
               std::string(install_manifest_header) +
                   "\nmorvellan.exe\nshare\nshare/morvellan\nshare/morvellan/install-manifest\n");
    (void)take_verified_installer();
  }
  // The error_code overload doesn't throw, so a file still held open can't turn cleanup into a
  // test failure.
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Only the manifest path differs between tests. The running version is 3.1.0, so the panel's
  // 3.2.0 counts as newer.
  Result<UpdateClient> client(const std::string& manifest_path) const {
    UpdateSettings settings;
    settings.url = "https://localhost:" + port_ + manifest_path;
    settings.public_key = environment("MORVELLAN_UPDATE_PUBLIC_KEY");
    settings.running_version = "3.1.0";
    settings.trust = {certificate_, {"localhost"}};
    settings.install_place = InstallPlace{root_, root_ / L"morvellan.exe"};
    return UpdateClient::create(std::move(settings));
  }

  std::string port_;
  fs::path samples_;
  std::string certificate_;
  fs::path root_;
};

// Follows one release through check, download and keeping, then compares the kept bytes with the
// sample on disk.
TEST_F(UpdateClientFlow, SignedX64InstallerOfTheOfferedVersionIsKeptForTheRestart) {
  auto updater = client("/guncelleme-kurulum.json");
  ASSERT_TRUE(updater) << updater.error().message;
  auto offered = updater->check();
  ASSERT_TRUE(offered) << offered.error().message;
  ASSERT_TRUE(offered->has_value());
  EXPECT_EQ((*offered)->version, "3.2.0");

  // The callback gets the size of each piece, not a running total, so the pieces are summed and
  // must equal the sample's length.
  std::size_t downloaded = 0;
  bool finished = false;
  auto installed = updater->download_and_install(
      **offered, [&](std::size_t n) { downloaded += n; }, [&] { finished = true; });
  ASSERT_TRUE(installed) << installed.error().message;
  EXPECT_EQ(installed->root, root_);
  EXPECT_TRUE(finished);

  const auto expected = read_bytes(samples_ / L"installer-x64-3.2.0.exe");
  EXPECT_EQ(downloaded, expected.size());
  auto kept = take_verified_installer();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->bytes, expected);
  EXPECT_EQ(kept->version, "3.2.0");
  // Nothing of the install has changed: the installer does that once it runs.
  EXPECT_EQ(read_bytes(root_ / L"morvellan.exe"), std::vector<std::uint8_t>({'p', 'r', 'o', 'g', 'r', 'a', 'm'}));
}

// One release that must be refused: the test's name, the manifest offering it, and a piece of the
// expected error message, matched anywhere in the text.
struct RefusedRelease {
  const char* name;
  const char* manifest_path;
  const char* error_part;
};

void PrintTo(const RefusedRelease& row, std::ostream* out) { *out << row.name; }

// Takes the parameter through WithParamInterface because the fixture already derives from
// testing::Test; TestWithParam would bring in a second copy of that base.
class UpdateClientRefusal : public UpdateClientFlow, public testing::WithParamInterface<RefusedRelease> {};

// The check still succeeds and offers the release: the refusal comes from download_and_install,
// once there is an installer to examine. Taking the kept installer afterwards must give nothing.
TEST_P(UpdateClientRefusal, KeepsNothingToStart) {
  auto updater = client(GetParam().manifest_path);
  ASSERT_TRUE(updater) << updater.error().message;
  auto offered = updater->check();
  ASSERT_TRUE(offered) << offered.error().message;
  ASSERT_TRUE(offered->has_value());
  auto installed = updater->download_and_install(**offered);
  ASSERT_FALSE(installed);
  EXPECT_NE(installed.error().message.find(GetParam().error_part), std::string::npos) << installed.error().message;
  EXPECT_FALSE(take_verified_installer());
}

// The row names become part of the test names, so they may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Panel, UpdateClientRefusal,
    testing::Values(
        // Signed as it should be, but built for another processor.
        RefusedRelease{"X86Installer", "/guncelleme-x86.json", "işlemcisi için değil"},
        // The signature of another file.
        RefusedRelease{"SignatureOfAnotherFile", "/guncelleme-baska-imza.json", "imza"}),
    [](const testing::TestParamInfo<RefusedRelease>& info) { return std::string(info.param.name); });

// The result has two layers: the outer one holds whether the check worked, the inner one whether
// there is a release. A 204 is a success with an empty inner value.
TEST_F(UpdateClientFlow, NoNewerReleaseAndNoContentOfferNothing) {
  auto updater = client("/guncelleme.json");  // the panel's default: 204
  ASSERT_TRUE(updater) << updater.error().message;
  auto offered = updater->check();
  ASSERT_TRUE(offered) << offered.error().message;
  EXPECT_FALSE(offered->has_value());
}

// The client is still created; it is check() that fails, with an error naming the unlisted file.
// This differs from having no newer release, which is a success without an offer.
TEST_F(UpdateClientFlow, FolderThatIsNotOursGetsNoOffer) {
  write_text(root_ / L"başka program.exe", "x");
  auto updater = client("/guncelleme-kurulum.json");
  ASSERT_TRUE(updater) << updater.error().message;
  auto offered = updater->check();
  ASSERT_FALSE(offered);
  EXPECT_NE(offered.error().message.find("başka program.exe"), std::string::npos) << offered.error().message;
}

}  // namespace
}  // namespace morvellan::platform
