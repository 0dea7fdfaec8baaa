// The restart into an update, under Wine: a real shell (update_restart_probe.exe, beside this
// program) restarts with a verified installer; the installer (the sample show_arguments.exe,
// MORVELLAN_UPDATE_SAMPLES) must be started from the user's fresh updates folder with the passive
// switch, the windows' places saved first, and the client must end with 0.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "win32/core/wide.hpp"
#include "win32/update/command_line.hpp"

namespace morvellan::platform {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), {});
}

fs::path local_app_data() {
  wchar_t* folder = nullptr;
  SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder);
  fs::path path = folder ? folder : L"";
  CoTaskMemFree(folder);
  return path;
}

fs::path own_folder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(path).parent_path();
}

TEST(Restart, StartsTheVerifiedInstallerPassivelyAndEnds) {
  const char* samples = std::getenv("MORVELLAN_UPDATE_SAMPLES");
  ASSERT_TRUE(samples) << "MORVELLAN_UPDATE_SAMPLES is not set";
  const std::string id = "com.tessaro.morvellan.restart-" + std::to_string(GetCurrentProcessId());
  const fs::path data = local_app_data() / widen(id);
  wchar_t temp_base[MAX_PATH];
  GetTempPathW(MAX_PATH, temp_base);
  const fs::path temp = fs::path(temp_base) / widen(id);
  fs::create_directories(temp);
  const fs::path arguments = temp / L"arguments.txt";
  const fs::path report = temp / L"report.txt";
  const fs::path installer = fs::path(widen(samples)) / L"show_arguments.exe";
  // Inherited by the client, and by the installer it starts.
  SetEnvironmentVariableW(L"MORVELLAN_ARGUMENTS_FILE", arguments.c_str());

  const fs::path probe = own_folder() / L"update_restart_probe.exe";
  std::wstring command = quote_argument(probe.wstring()) + L" " + quote_argument(widen(id)) + L" " +
                         quote_argument(installer.wstring()) + L" " + quote_argument(report.wstring());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(probe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &process));
  CloseHandle(process.hThread);
  ASSERT_EQ(WaitForSingleObject(process.hProcess, 120000), WAIT_OBJECT_0);
  DWORD code = 99;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  ASSERT_EQ(code, 0u) << read_text(report);

  // The installer runs on after the client: wait for what it reports.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (read_text(arguments).find("/passive\n") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const fs::path written = data / L"updates" / L"morvellan-3.2.0-setup.exe";
  EXPECT_EQ(read_text(arguments), narrow(written.wstring()) + "\n/passive\n");
  EXPECT_EQ(read_text(written), read_text(installer));
  // The windows' places were saved before the end.
  EXPECT_NE(read_text(data / L"pencere-durumu.json").find("\"main\""), std::string::npos);

  std::error_code ignored;
  fs::remove_all(data, ignored);
  fs::remove_all(temp, ignored);
}

}  // namespace
}  // namespace morvellan::platform
