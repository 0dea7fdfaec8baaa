// A small client of the Win32 shell that restarts into an update, for update_restart_test.cpp:
//
//   update_restart_probe <id> <installer> <report>
//
// opens "main" (without its web view: Wine has no runtime) and moves it, keeps <installer> as the
// verified installer of version 3.2.0, then calls restart() from a worker as the update check
// does. restart() ends the process with 0 once the installer has started; when it returns
// instead, its error goes to <report> and the process ends with 1.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/fatal.hpp"
#include "platform/shell/app.hpp"
#include "platform/update/restart.hpp"
#include "win32/core/wide.hpp"
#include "win32/shell/shell_win32.hpp"
#include "win32/update/verified_installer.hpp"

namespace morvellan {
struct ProgramState {};
}  // namespace morvellan

using namespace morvellan;
using namespace morvellan::platform;

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string id = argv[1];
  const std::string installer = argv[2];
  const std::string report = argv[3];
  std::ifstream file(installer, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
  if (bytes.empty()) return 3;

  Shell shell(ShellSettings{.id = id, .product_name = "Morvellan", .local_asset_host = "morvellan.localhost",
                            .test_certificate = {}, .trusted_hosts = {}},
              std::make_shared<ProgramState>());
  allow_windows_without_web_view(shell);
  std::thread updater;
  shell.setup([&](App app) -> Result<> {
    auto window = app.create_window(WindowSettings{.label = "main", .url = "index.html", .title = "Morvellan",
                                                   .width = 1320, .height = 840, .min_width = 900,
                                                   .min_height = 600, .handlers = {}});
    if (!window) return std::unexpected(window.error());
    SetWindowPos(window_hwnd(*window), nullptr, 123, 77, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    keep_verified_installer({std::move(bytes), "3.2.0"});
    // The program's own install folder: the name of its executable names the installer's file.
    const auto root = std::filesystem::path(widen(report)).parent_path();
    updater = std::thread([app, root, report, hwnd = window_hwnd(*window)] {
      auto r = restart(app, InstallPlace{root, root / L"morvellan.exe"});
      std::ofstream(report, std::ios::binary) << (r ? std::string("returned") : r.error().message);
      PostMessageW(hwnd, WM_CLOSE, 0, 0);
    });
    return {};
  });
  auto code = shell.run();
  if (updater.joinable()) updater.join();
  if (!code) fatal_exit("Morvellan başlatılamadı: " + code.error().message);
  return 1;
}
