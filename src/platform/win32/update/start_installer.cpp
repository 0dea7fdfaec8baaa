#include "win32/update/start_installer.hpp"

#include <windows.h>

#include "win32/core/wide.hpp"
#include "win32/core/win_error.hpp"
#include "win32/update/command_line.hpp"

namespace morvellan::platform {

Result<OwnedHandle> start_installer(const std::filesystem::path& installer, const std::filesystem::path& folder) {
  std::wstring command = installer_command_line(installer);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The program named by its full path: no search, no shell, nothing read from the command line.
  if (!CreateProcessW(installer.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                      nullptr, folder.c_str(), &startup, &process))
    return std::unexpected(from_last_error("kurulum programı başlatılamadı: " + narrow(installer.wstring())));
  CloseHandle(process.hThread);
  return OwnedHandle(process.hProcess);
}

}  // namespace morvellan::platform
