// Restart after an update on Windows: the verified installer is written to the user's updates
// folder and started in its passive mode, and this client ends at once so that the installer can
// replace its files; the installer starts the new version when it is done.
#include "platform/update/restart.hpp"

#include <windows.h>

#include <string>

#include "platform/core/ui_thread.hpp"
#include "platform/update/probe.hpp"
#include "win32/core/wide.hpp"
#include "win32/core/win_error.hpp"
#include "win32/update/command_line.hpp"
#include "win32/update/start_installer.hpp"
#include "win32/update/updates_folder.hpp"
#include "win32/update/verified_installer.hpp"

namespace morvellan::platform {

Result<> probe_executable(const std::filesystem::path& executable, std::chrono::milliseconds timeout) {
  std::wstring command = quote_argument(executable.wstring()) + L" " + widen(probe_argument);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(executable.c_str(), command.data(), nullptr, nullptr, FALSE,
                      CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &process))
    return std::unexpected(from_last_error("yeni sürüm başlatılamadı"));
  CloseHandle(process.hThread);
  OwnedHandle child(process.hProcess);
  const auto ms = std::max<long long>(0, std::min<long long>(timeout.count(), INFINITE - 1));
  if (WaitForSingleObject(child.get(), static_cast<DWORD>(ms)) != WAIT_OBJECT_0) {
    TerminateProcess(child.get(), 1);
    WaitForSingleObject(child.get(), 5000);
    return error("yeni sürüm başlarken yanıt vermedi");
  }
  DWORD code = 1;
  GetExitCodeProcess(child.get(), &code);
  if (code == 0) return {};
  return error("yeni sürüm başlatılamadı (çıkış kodu " + std::to_string(code) + ")");
}

Result<> restart(const App& app, const InstallPlace& location, std::chrono::milliseconds) {
  // The installer is the new version: nothing of it can be probed before it has run.
  auto installer = take_verified_installer();
  if (!installer) return error("kurulacak güncelleme yok");
  auto folder = fresh_updates_folder(app.settings().id);
  if (!folder) return std::unexpected(folder.error());
  const std::wstring name = location.executable.stem().wstring() + L"-" + widen(installer->version) + L"-setup.exe";
  auto written = write_installer(*folder, name, installer->bytes);
  if (!written) return std::unexpected(written.error());

  // Ending the program this way skips the end of the event loop: save the windows' places here.
  // The check runs off the UI thread; window geometry is read on it.
  run_on_ui([&] { app.save_placement(); });
  auto started = start_installer(written->path, *folder);
  if (!started) return std::unexpected(started.error());
  // As an exec would: nothing more of this process runs. Its instance guard and its hold on the
  // program's files go with it, so the installer may replace them.
  TerminateProcess(GetCurrentProcess(), 0);
  return error("uygulama kapanamadı");
}

}  // namespace morvellan::platform
