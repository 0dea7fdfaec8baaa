// The trial start of a freshly installed version under Wine, in real processes: the installer
// names an event in MORVELLAN_TRIAL_EVENT and waits for the new version to set it. Wine has no
// WebView2 runtime, so the real client (MORVELLAN_CLIENT_EXE) gets as far as its runtime check
// and no further: setting the event there is the proof that it took the name. Then the previous
// version's side: the note the installer leaves after taking a version back.
#include <windows.h>
#include <knownfolders.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/update/trial.hpp"
#include "win32/core/known_folder.hpp"
#include "win32/core/trial_event.hpp"
#include "win32/core/wide.hpp"

namespace morvellan::platform {
namespace {

namespace fs = std::filesystem;

constexpr DWORD kFailFastExit = 0xC0000409;  // the client's start failure without the runtime

std::wstring client_path() {
  const char* path = std::getenv("MORVELLAN_CLIENT_EXE");
  return path ? widen(path) : std::wstring();
}

std::wstring fresh_suffix() {
  wchar_t text[32];
  swprintf(text, 32, L"%08lx%08llx", GetCurrentProcessId(), static_cast<unsigned long long>(GetTickCount64()));
  return text;
}

struct Started {
  HANDLE process = nullptr;
  DWORD code = 0;
};

// Starts `exe` with MORVELLAN_TRIAL_EVENT=`event_name` in its environment (none when empty) and
// waits for its end.
std::optional<DWORD> run_with_trial_variable(const std::wstring& exe, const std::wstring& arguments,
                                             const std::wstring& event_name) {
  if (!event_name.empty()) SetEnvironmentVariableW(trial_event_variable, event_name.c_str());
  std::wstring command = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // The client's start failure goes to standard error: not into this test's output.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE null = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdError = null;
  startup.hStdOutput = null;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION info{};
  const BOOL started =
      CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info);
  SetEnvironmentVariableW(trial_event_variable, nullptr);
  CloseHandle(null);
  if (!started) return std::nullopt;
  CloseHandle(info.hThread);
  std::optional<DWORD> code;
  if (WaitForSingleObject(info.hProcess, 60000) == WAIT_OBJECT_0) {
    DWORD exit = 0;
    GetExitCodeProcess(info.hProcess, &exit);
    code = exit;
  } else {
    TerminateProcess(info.hProcess, 99);
  }
  CloseHandle(info.hProcess);
  return code;
}

class TrialStart : public testing::Test {
 protected:
  void SetUp() override {
    if (client_path().empty()) GTEST_FAIL() << "MORVELLAN_CLIENT_EXE names no client";
  }
};

TEST_F(TrialStart, ClientReachingItsRuntimeCheckSetsTheInstallersEvent) {
  const std::wstring name = std::wstring(trial_event_prefix) + fresh_suffix();
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
  ASSERT_TRUE(event);
  auto code = run_with_trial_variable(client_path(), L"", name);
  ASSERT_TRUE(code) << "the client did not end";
  // It ended at the runtime check (the start failure), and had set the event before.
  EXPECT_EQ(*code, kFailFastExit);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  CloseHandle(event);
}

struct BadName {
  const char* case_name;
  std::wstring name;
};

void PrintTo(const BadName& row, std::ostream* out) { *out << row.case_name; }

class TrialStartBadName : public TrialStart, public testing::WithParamInterface<BadName> {};

// An event of any other name is left alone, though it exists and the client reaches its check.
TEST_P(TrialStartBadName, IsIgnored) {
  const std::wstring name = GetParam().name;
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
  ASSERT_TRUE(event) << narrow(name);
  auto code = run_with_trial_variable(client_path(), L"", name);
  ASSERT_TRUE(code) << "the client did not end";
  EXPECT_EQ(*code, kFailFastExit);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << narrow(name);
  CloseHandle(event);
}

INSTANTIATE_TEST_SUITE_P(
    Names, TrialStartBadName,
    testing::Values(BadName{"OtherProgram", L"Local\\com.example.other-trial-" + fresh_suffix()},
                    BadName{"GlobalNamespace", L"Global\\com.tessaro.morvellan-trial-" + fresh_suffix()},
                    BadName{"NotHex", L"Local\\com.tessaro.morvellan-trial-" + fresh_suffix() + L"zz"},
                    BadName{"NoSuffix", L"Local\\com.tessaro.morvellan-trial-"},
                    BadName{"TooLong", L"Local\\com.tessaro.morvellan-trial-" + std::wstring(65, L'a')}),
    [](const testing::TestParamInfo<BadName>& info) { return std::string(info.param.case_name); });

std::wstring probe_path() { return executable_folder() + L"update_trial_probe.exe"; }

TEST(TrialVariable, NeverReachesAChildOfTheClient) {
  const std::wstring name = std::wstring(trial_event_prefix) + fresh_suffix();
  // The probe's child sees the variable when nothing takes it (so the check below can fail)...
  auto kept = run_with_trial_variable(probe_path(), L"keep", name);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, 3u);
  // ...and doesn't once the process has taken it as main() does; nor does the process itself.
  auto taken = run_with_trial_variable(probe_path(), L"take", name);
  ASSERT_TRUE(taken);
  EXPECT_EQ(*taken, 0u);
}

// The note the installer leaves for the previous version it started again.
fs::path rolled_back_note() {
  return fs::path(*known_folder(FOLDERID_LocalAppData)) / L"com.tessaro.morvellan" / L"updates" / L"rolled-back";
}

struct Note {
  const char* case_name;
  std::string text;
  std::optional<std::string> notice;
};

void PrintTo(const Note& row, std::ostream* out) { *out << row.case_name; }

class RolledBackNote : public testing::TestWithParam<Note> {};

TEST_P(RolledBackNote, GivesItsNoticeOnceAndGoes) {
  const fs::path note = rolled_back_note();
  fs::create_directories(note.parent_path());
  std::ofstream(note, std::ios::binary) << GetParam().text;
  EXPECT_EQ(rolled_back_update(), GetParam().notice);
  EXPECT_FALSE(fs::exists(note));
  EXPECT_EQ(rolled_back_update(), std::nullopt);
}

const std::string kNotice320 = "Yeni sürüm (3.2.0) ilk penceresini açamadan kapandı ya da zamanında açamadı.";

INSTANTIATE_TEST_SUITE_P(
    Notes, RolledBackNote,
    testing::Values(Note{"Version", "3.2.0\n", kNotice320}, Note{"WindowsLineEnd", "3.2.0\r\n", kNotice320},
                    Note{"NoLineEnd", "3.2.0", kNotice320},
                    Note{"PreRelease", "10.0.0-rc.1\n",
                         "Yeni sürüm (10.0.0-rc.1) ilk penceresini açamadan kapandı ya da zamanında açamadı."},
                    Note{"NotAVersion", "bozuk\n", std::nullopt}, Note{"Empty", "", std::nullopt},
                    Note{"TwoLines", "3.2.0\n3.3.0\n", std::nullopt},
                    Note{"TooBig", "3.2.0\n" + std::string(400, ' '), std::nullopt},
                    Note{"PathInside", "..\\..\\x\n", std::nullopt}),
    [](const testing::TestParamInfo<Note>& info) { return std::string(info.param.case_name); });

TEST(RolledBackNoteMissing, GivesNoNotice) {
  std::error_code ignored;
  fs::remove(rolled_back_note(), ignored);
  EXPECT_EQ(rolled_back_update(), std::nullopt);
}

}  // namespace
}  // namespace morvellan::platform
