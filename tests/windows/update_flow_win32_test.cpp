// The Windows update from end to end under Wine, with the release's own installers
// (make_update_installers.cmake, MORVELLAN_UPDATE_INSTALLERS) and the local HTTPS test panel
// (with_panel.py, update_flow_responses.json). Each case first installs 3.1.0 for this user with
// the silent installer, then runs the client's update check in update_flow_driver.exe (beside this
// program), which holds the client's instance guard as the client does:
// - the offered 3.2.0 installer is started passively, waits for the driver to end, replaces the
//   files and starts 3.2.0, which reaches its runtime check (as far as Wine goes) and confirms:
//   the installer ends with 0, the installed version is 3.2.0 and nothing of 3.1.0 is kept;
// - a wrong signature, an installer older than the release it is offered as, and one built for
//   another processor are refused: the install-failure box says why, no installer is written or
//   started, and the installed tree is the same, byte for byte.
#include <windows.h>
#include <knownfolders.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/update/install_tree.hpp"
#include "win32/core/known_folder.hpp"
#include "win32/core/wide.hpp"
#include "win32/update/pe_image.hpp"

namespace morvellan::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

fs::path local_app_data() { return fs::path(*known_folder(FOLDERID_LocalAppData)); }
fs::path install_root() { return local_app_data() / L"Programs" / L"Morvellan"; }
fs::path beside(const wchar_t* suffix) { return fs::path(install_root().wstring() + suffix); }
fs::path updates_folder() { return local_app_data() / L"com.tessaro.morvellan" / L"updates"; }

fs::path installers() {
  const char* dir = std::getenv("MORVELLAN_UPDATE_INSTALLERS");
  return dir ? fs::path(widen(dir)) : fs::path();
}

// Runs `command` (the program first, quoted) and waits for its exit code.
std::optional<DWORD> run(const std::wstring& program, const std::wstring& arguments, DWORD ms = 180000) {
  std::wstring command = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return std::nullopt;
  CloseHandle(info.hThread);
  std::optional<DWORD> code;
  if (WaitForSingleObject(info.hProcess, ms) == WAIT_OBJECT_0) {
    DWORD exit = 0;
    GetExitCodeProcess(info.hProcess, &exit);
    code = exit;
  } else {
    TerminateProcess(info.hProcess, 99);
  }
  CloseHandle(info.hProcess);
  return code;
}

// The running processes whose image is named `name` (case-insensitive), opened to be waited for.
std::vector<HANDLE> processes_named(const std::wstring& name) {
  std::vector<HANDLE> found;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    if (_wcsicmp(entry.szExeFile, name.c_str()) == 0)
      if (HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID))
        found.push_back(process);
  CloseHandle(snapshot);
  return found;
}

bool any_process_ending_with(const std::wstring& suffix) {
  bool found = false;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    std::wstring image = entry.szExeFile;
    if (image.size() >= suffix.size() && _wcsicmp(image.c_str() + image.size() - suffix.size(), suffix.c_str()) == 0)
      found = true;
  }
  CloseHandle(snapshot);
  return found;
}

// Waits until no process of that image name runs (the client a silent install may start).
void wait_for_end_of(const std::wstring& name) {
  for (HANDLE process : processes_named(name)) {
    WaitForSingleObject(process, 60000);
    CloseHandle(process);
  }
}

// Every entry of the tree: folders as themselves, files with their bytes.
using TreeImage = std::map<std::wstring, std::optional<std::string>>;

TreeImage image_of(const fs::path& root) {
  TreeImage image;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const auto relative = entry.path().lexically_relative(root).wstring();
    if (entry.is_directory())
      image[relative] = std::nullopt;
    else
      image[relative] = read_text(entry.path());
  }
  return image;
}

std::vector<std::wstring> installers_in_updates_folder() {
  std::vector<std::wstring> found;
  std::error_code ignored;
  if (fs::is_directory(updates_folder(), ignored))
    for (const auto& entry : fs::directory_iterator(updates_folder()))
      if (entry.path().wstring().ends_with(L"-setup.exe")) found.push_back(entry.path().filename().wstring());
  return found;
}

// The driver's run: its exit code, and what it reported when the check ended by itself.
struct DriverRun {
  std::optional<DWORD> code;
  std::optional<nlohmann::json> report;
};

DriverRun run_driver(const std::string& manifest) {
  const fs::path report = fs::temp_directory_path() / (L"morvellan-akis-" + std::to_wstring(GetCurrentProcessId()) + L".json");
  std::error_code ignored;
  fs::remove(report, ignored);
  DriverRun result;
  result.code = run(executable_folder() + L"update_flow_driver.exe",
                    widen(manifest) + L" \"" + install_root().wstring() + L"\" \"" + report.wstring() + L"\"");
  if (fs::exists(report)) result.report = nlohmann::json::parse(read_text(report), nullptr, false);
  fs::remove(report, ignored);
  return result;
}

// Where the web view runtime's installer records it, as the client's installer looks it up. Wine
// has no runtime: the value lets the installer go on; the client, which asks the runtime's loader
// instead, still finds none.
constexpr wchar_t kRuntimeKey[] = L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

class WindowsUpdate : public testing::Test {
 protected:
  void SetUp() override {
    if (installers().empty() || std::getenv("MORVELLAN_PANEL_PORT") == nullptr)
      GTEST_FAIL() << "run through with_panel.py with MORVELLAN_UPDATE_INSTALLERS set";
    const wchar_t version[] = L"131.0.2903.40";
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kRuntimeKey, L"pv", REG_SZ, version, sizeof version), ERROR_SUCCESS);
    std::error_code ignored;
    for (const auto& path : {install_root(), beside(L".eski"), beside(L".yeni")}) fs::remove_all(path, ignored);
    fs::remove_all(updates_folder(), ignored);
    auto installed = run((installers() / L"morvellan-3.1.0-windows-x86_64-setup.exe").wstring(), L"/S");
    ASSERT_EQ(installed, std::optional<DWORD>(0)) << "the silent install of 3.1.0 failed";
    wait_for_end_of(L"morvellan.exe");
    ASSERT_EQ(read_text(install_root() / L"share" / L"morvellan" / L"version"), "3.1.0\n");
    auto ours = check_tree_is_ours(install_root());
    ASSERT_TRUE(ours) << ours.error().message;
  }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kRuntimeKey); }
};

TEST_F(WindowsUpdate, PassiveInstallerReplacesTheClientAndStartsTheNewVersion) {
  auto driver = run_driver("/guncelleme.json");
  // The restart ends the driver with 0 once the installer runs; no report: the check never ended.
  ASSERT_EQ(driver.code, std::optional<DWORD>(0));
  ASSERT_FALSE(driver.report) << driver.report->dump();

  // The installer, started from the user's updates folder under the release's name.
  auto running = processes_named(L"morvellan-3.2.0-setup.exe");
  ASSERT_EQ(running.size(), 1u) << "the installer is not running";
  ASSERT_EQ(WaitForSingleObject(running[0], 180000), WAIT_OBJECT_0) << "the installer did not end";
  DWORD code = 99;
  GetExitCodeProcess(running[0], &code);
  CloseHandle(running[0]);
  // 0 only once 3.2.0 ran and set the installer's trial event (at its runtime check).
  EXPECT_EQ(code, 0u);
  wait_for_end_of(L"morvellan.exe");

  EXPECT_EQ(read_text(install_root() / L"share" / L"morvellan" / L"version"), "3.2.0\n");
  const std::string exe = read_text(install_root() / L"morvellan.exe");
  auto version = check_installer_image(std::span(reinterpret_cast<const std::uint8_t*>(exe.data()), exe.size()),
                                       "3.2.0", pe_machine_amd64);
  EXPECT_TRUE(version) << version.error().message;
  EXPECT_FALSE(fs::exists(beside(L".eski"))) << "the previous version was kept: the trial didn't confirm";
  EXPECT_FALSE(fs::exists(beside(L".yeni")));
  EXPECT_FALSE(fs::exists(updates_folder() / L"rolled-back")) << read_text(updates_folder() / L"rolled-back");
  auto ours = check_tree_is_ours(install_root());
  EXPECT_TRUE(ours) << ours.error().message;
}

struct Refused {
  const char* name;
  const char* manifest;
  const char* error_part;
};

void PrintTo(const Refused& row, std::ostream* out) { *out << row.name; }

class WindowsUpdateRefused : public WindowsUpdate, public testing::WithParamInterface<Refused> {};

TEST_P(WindowsUpdateRefused, LeavesTheInstalledVersionUntouched) {
  const TreeImage before = image_of(install_root());
  auto driver = run_driver(GetParam().manifest);
  ASSERT_EQ(driver.code, std::optional<DWORD>(0));
  ASSERT_TRUE(driver.report && driver.report->is_object()) << "the check did not end by itself";
  const auto& report = *driver.report;
  // Asked, confirmed, then refused with the reason.
  EXPECT_EQ(report["asked"], nlohmann::json::array({"Güncelleme var"}));
  ASSERT_EQ(report["shown"].size(), 1u) << report.dump();
  EXPECT_EQ(report["shown"][0]["title"], "Güncelleme yapılamadı");
  const std::string message = report["shown"][0]["message"];
  EXPECT_NE(message.find(GetParam().error_part), std::string::npos) << message;

  EXPECT_TRUE(installers_in_updates_folder().empty()) << "an installer was written";
  EXPECT_FALSE(any_process_ending_with(L"-setup.exe")) << "an installer is running";
  EXPECT_TRUE(image_of(install_root()) == before) << "the installed tree changed";
  EXPECT_FALSE(fs::exists(beside(L".eski")));
  EXPECT_FALSE(fs::exists(beside(L".yeni")));
}

INSTANTIATE_TEST_SUITE_P(
    Releases, WindowsUpdateRefused,
    testing::Values(
        // The 3.2.0 installer under the signature of another file.
        Refused{"WrongSignature", "/guncelleme-baska-imza.json", "imza"},
        // The 3.1.0 installer, signed, offered as 3.2.0: its version record says 3.1.0.
        Refused{"OlderInstaller", "/guncelleme-eski.json", "sürümü (3.1.0) sunulan sürüm (3.2.0) değil"},
        // The 3.2.0 client in the 32-bit installer.
        Refused{"OtherArchitecture", "/guncelleme-x86.json", "işlemcisi için değil"}),
    [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvellan::platform
