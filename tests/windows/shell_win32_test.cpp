// The Win32 shell under Wine, in real processes: each case starts shell_probe.exe (beside this
// test) as the client would run, and reads what it reports. Wine has no WebView2 runtime, so the
// probe's windows have no web view; the real start without one is the start failure.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "win32/core/known_folder.hpp"
#include "win32/core/wide.hpp"

namespace morvellan::platform {
namespace {

constexpr DWORD kFailFastExit = 0xC0000409;  // STATUS_STACK_BUFFER_OVERRUN: every fail-fast exit

std::wstring probe_path() { return executable_folder() + L"shell_probe.exe"; }

// An identifier of this test run alone: the guard and the placement store are keyed on it.
std::string fresh_id(const std::string& name) {
  return "test.morvellan." + name + "." + std::to_string(GetCurrentProcessId()) + "." +
         std::to_string(GetTickCount64());
}

std::filesystem::path data_folder(const std::string& id) {
  return std::filesystem::path(*known_folder(FOLDERID_LocalAppData)) / widen(id);
}

std::filesystem::path report_path(const std::string& id, const std::string& name) {
  return std::filesystem::temp_directory_path() / widen(id + "-" + name + ".json");
}

struct Process {
  PROCESS_INFORMATION info{};
  HANDLE stderr_read = nullptr;

  DWORD wait(DWORD ms = 60000) const {
    if (WaitForSingleObject(info.hProcess, ms) != WAIT_OBJECT_0) {
      TerminateProcess(info.hProcess, 99);
      return 99;
    }
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    return code;
  }
  std::string read_stderr() const {
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (stderr_read && ReadFile(stderr_read, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    return text;
  }
  ~Process() {
    if (info.hProcess) CloseHandle(info.hProcess);
    if (info.hThread) CloseHandle(info.hThread);
    if (stderr_read) CloseHandle(stderr_read);
  }
};

std::wstring quoted(const std::wstring& arg) { return L"\"" + arg + L"\""; }

std::unique_ptr<Process> start(const std::wstring& exe, const std::vector<std::string>& args, bool capture_stderr) {
  auto process = std::make_unique<Process>();
  std::wstring command = quoted(exe);
  for (const auto& arg : args) command += L" " + quoted(widen(arg));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  HANDLE stderr_write = nullptr;
  if (capture_stderr) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    CreatePipe(&process->stderr_read, &stderr_write, &inherit, 0);
    SetHandleInformation(process->stderr_read, HANDLE_FLAG_INHERIT, 0);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = stderr_write;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  }
  const BOOL started = CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, capture_stderr, 0, nullptr,
                                      nullptr, &startup, &process->info);
  if (stderr_write) CloseHandle(stderr_write);
  if (!started) return nullptr;
  return process;
}

std::optional<nlohmann::json> read_report(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded()) return std::nullopt;
  return json;
}

// One probe run in "window" mode: its report.
nlohmann::json run_window(const std::string& id, const std::string& name, std::vector<std::string> steps) {
  const auto report = report_path(id, name);
  std::vector<std::string> args{"window", id, narrow(report.wstring())};
  args.insert(args.end(), steps.begin(), steps.end());
  auto process = start(probe_path(), args, false);
  EXPECT_TRUE(process) << "shell_probe.exe did not start";
  if (!process) return {};
  EXPECT_EQ(process->wait(), 0u);
  auto facts = read_report(report);
  EXPECT_TRUE(facts) << "no report from " << name;
  std::filesystem::remove(report);
  return facts.value_or(nlohmann::json::object());
}

int scaled(int logical, int dpi) { return MulDiv(logical, dpi, 96); }

class Shell : public testing::Test {
 protected:
  void TearDown() override {
    std::error_code ec;
    if (!id_.empty()) std::filesystem::remove_all(data_folder(id_), ec);
  }
  std::string id_;
};

TEST_F(Shell, MainWindowHasTitleInitialSizeAndMinimumInLogicalPixels) {
  id_ = fresh_id("sizes");
  auto fresh = run_window(id_, "fresh", {});
  ASSERT_TRUE(fresh.contains("dpi"));
  const int dpi = fresh["dpi"];
  EXPECT_EQ(fresh["title"], "Morvellan");
  EXPECT_EQ(fresh["client"], nlohmann::json::array({scaled(1320, dpi), scaled(840, dpi)}));
  EXPECT_EQ(fresh["min_client"], nlohmann::json::array({scaled(900, dpi), scaled(600, dpi)}));
  EXPECT_EQ(fresh["dpi_awareness"], "per-monitor");
  EXPECT_TRUE(fresh["visible"]);

  // Sized far below the minimum, the frame keeps the minimum client area.
  auto tiny = run_window(fresh_id("tiny"), "tiny", {"tiny"});
  EXPECT_EQ(tiny["client"], nlohmann::json::array({scaled(900, dpi), scaled(600, dpi)}));
}

TEST_F(Shell, PlacementIsRestoredByTheNextProcess) {
  id_ = fresh_id("placement");
  auto moved = run_window(id_, "moved", {"resize", "1000", "700", "move", "120", "90"});
  ASSERT_TRUE(moved.contains("frame"));
  EXPECT_EQ(moved["frame"], nlohmann::json::array({120, 90, 1000, 700}));

  auto restored = run_window(id_, "restored", {});
  EXPECT_EQ(restored["frame"], moved["frame"]);
  EXPECT_EQ(restored["client"], moved["client"]);
  EXPECT_TRUE(restored["visible"]);
  EXPECT_FALSE(restored["maximized"]);

  // Maximised: it opens maximised, and its normal place is still the one it returns to.
  auto maximized = run_window(id_, "maximized", {"maximize"});
  EXPECT_TRUE(maximized["maximized"]);
  auto reopened = run_window(id_, "reopened", {});
  EXPECT_TRUE(reopened["maximized"]);
  auto file = read_report(data_folder(id_) / L"pencere-durumu.json");
  ASSERT_TRUE(file);
  EXPECT_EQ((*file)["main"]["x"], 120);
  EXPECT_EQ((*file)["main"]["y"], 90);
  EXPECT_EQ((*file)["main"]["buyutulmus"], true);
}

TEST_F(Shell, SecondLaunchExitsZeroAndBringsTheFirstsMainWindowForward) {
  id_ = fresh_id("guard");
  const auto report = report_path(id_, "handover");
  auto first = start(probe_path(), {"guard", id_, narrow(report.wstring())}, false);
  ASSERT_TRUE(first);
  const auto ready = std::filesystem::path(report.wstring() + L".ready");
  for (int i = 0; i < 600 && !std::filesystem::exists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(std::filesystem::exists(ready)) << "the first instance never got ready";

  auto second = start(probe_path(), {"guard", id_, "C:\\not-opened.txt"}, false);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->wait(), 0u);
  EXPECT_EQ(first->wait(), 0u);

  auto facts = read_report(report);
  ASSERT_TRUE(facts) << "the first instance heard no hand-over";
  EXPECT_FALSE((*facts)["iconic"]);
  EXPECT_TRUE((*facts)["visible"]);
  EXPECT_TRUE((*facts)["foreground"]);
  // The hand-over carries the later launch's command line and working directory.
  ASSERT_EQ((*facts)["args"].size(), 4u);
  EXPECT_EQ((*facts)["args"][3], "C:\\not-opened.txt");
  EXPECT_FALSE((*facts)["dir"].get<std::string>().empty());
  std::filesystem::remove(report);
  std::filesystem::remove(ready);
}

// The start without a WebView2 runtime: the report on standard error, then the fail-fast exit.
void expect_start_failure(const std::wstring& exe, const std::vector<std::string>& args) {
  auto process = start(exe, args, true);
  ASSERT_TRUE(process) << narrow(exe) << " did not start";
  const std::string report = process->read_stderr();
  EXPECT_EQ(process->wait(), kFailFastExit);
  EXPECT_EQ(report.rfind("Morvellan başlatılamadı: ", 0), 0u) << report;
  EXPECT_NE(report.find("Microsoft Edge WebView2 Runtime"), std::string::npos) << report;
  EXPECT_NE(report.find("https://developer.microsoft.com/microsoft-edge/webview2/"), std::string::npos) << report;
}

TEST_F(Shell, StartWithoutTheRuntimeReportsItAndFailsFast) {
  id_ = fresh_id("runtime");
  expect_start_failure(probe_path(), {"start", id_});
}

// Windows whose web view isn't ready have no page to ask: asking them all agrees once and closes
// nothing; the title bar's close then closes its window alone, and quitting closes the rest (the
// process ends with the last). A page that asks, and the user's "stay", need the runtime: those
// paths are compiled only.
TEST_F(Shell, LeaveChecksOfWindowsWithoutAPageAgreeAndCloseAsAsked) {
  id_ = fresh_id("leave");
  const auto report = report_path(id_, "leave");
  auto process = start(probe_path(), {"leave", id_, narrow(report.wstring())}, false);
  ASSERT_TRUE(process) << "shell_probe.exe did not start";
  EXPECT_EQ(process->wait(), 0u) << "the quit left a window open, or the probe failed";
  auto facts = read_report(report);
  std::filesystem::remove(report);
  ASSERT_TRUE(facts) << "no report";
  EXPECT_EQ((*facts)["answers"], nlohmann::json::array({true})) << facts->dump();
  EXPECT_EQ((*facts)["answered_on_ui_thread"], true);
  EXPECT_EQ((*facts)["open_after_ask"], 3);
  EXPECT_EQ((*facts)["closed_window_gone"], true);
  EXPECT_EQ((*facts)["open_after_close"], 2);
}

// The client itself, as built: its path comes from the build (MORVELLAN_EXE).
TEST_F(Shell, ClientStartWithoutTheRuntimeReportsItAndFailsFast) {
  wchar_t exe[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(L"MORVELLAN_EXE", exe, MAX_PATH)) GTEST_SKIP() << "MORVELLAN_EXE not set";
  expect_start_failure(exe, {});
}

}  // namespace
}  // namespace morvellan::platform
