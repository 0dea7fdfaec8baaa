// A process the trial test starts to see what its children get: with "take" it takes the trial
// event as the client's main() does, with "keep" it doesn't; either way it then starts itself
// with "child", which ends 0 when the trial variable is not in its environment and 3 when it is.
// The exit code is the child's (4: the variable still readable in this process, 5: no child).
#include <windows.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/update/trial.hpp"
#include "win32/core/trial_event.hpp"

using namespace morvellan::platform;

int main(int argc, char** argv) {
  const std::string_view mode = argc >= 2 ? argv[1] : "";
  if (mode == "child") {
    wchar_t value[8];
    if (GetEnvironmentVariableW(trial_event_variable, value, 8) == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND)
      return 0;
    return 3;
  }
  if (mode == "take") {
    if (run_updater_entry(argc, argv)) return 6;
    if (std::getenv("MORVELLAN_TRIAL_EVENT")) return 4;
  }
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" child";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return 5;
  WaitForSingleObject(process.hProcess, 60000);
  DWORD code = 5;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return static_cast<int>(code);
}
