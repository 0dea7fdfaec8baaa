#include "trial.hpp"

#include <windows.h>
#include <bcrypt.h>

#include <cstdio>

namespace setup_helper {
namespace {

constexpr wchar_t kTrialVariable[] = L"MORVELLAN_TRIAL_EVENT";

// "Local\com.tessaro.morvellan-trial-<32 hex digits>": random, so no other process can set an
// event it guessed the name of before the installer made it.
std::wstring fresh_event_name() {
  unsigned char bytes[16] = {};
  BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  std::wstring name = L"Local\\com.tessaro.morvellan-trial-";
  for (unsigned char b : bytes) {
    wchar_t digits[3];
    std::swprintf(digits, 3, L"%02x", b);
    name += digits;
  }
  return name;
}

std::wstring folder_of(const std::wstring& path) {
  const auto slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace

TrialOutcome run_trial(const std::wstring& exe, unsigned seconds) {
  std::wstring event_name;
  HANDLE event = nullptr;
  // A name already taken (ERROR_ALREADY_EXISTS) is someone else's event: draw again.
  for (int attempt = 0; attempt < 8 && !event; ++attempt) {
    event_name = fresh_event_name();
    event = CreateEventW(nullptr, TRUE, FALSE, event_name.c_str());
    if (event && GetLastError() == ERROR_ALREADY_EXISTS) {
      CloseHandle(event);
      event = nullptr;
    }
  }
  if (!event) return TrialOutcome::not_started;

  // The child takes the variable from this process' environment (it reads it and removes it
  // from its own at once); this helper ends right after, so nothing else inherits it.
  SetEnvironmentVariableW(kTrialVariable, event_name.c_str());
  std::wstring command_line = L"\"" + exe + L"\"";
  const std::wstring folder = folder_of(exe);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const BOOL created = CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                      folder.empty() ? nullptr : folder.c_str(), &startup, &process);
  SetEnvironmentVariableW(kTrialVariable, nullptr);
  if (!created) {
    CloseHandle(event);
    return TrialOutcome::not_started;
  }
  CloseHandle(process.hThread);

  // The event first: a client that set it and ended at once has still started.
  HANDLE waits[2] = {event, process.hProcess};
  const DWORD result = WaitForMultipleObjects(2, waits, FALSE, seconds * 1000);
  TrialOutcome outcome = TrialOutcome::started;
  if (result != WAIT_OBJECT_0) {
    outcome = result == WAIT_OBJECT_0 + 1 ? TrialOutcome::ended_early : TrialOutcome::timed_out;
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 10000);
  }
  CloseHandle(process.hProcess);
  CloseHandle(event);
  return outcome;
}

}  // namespace setup_helper
