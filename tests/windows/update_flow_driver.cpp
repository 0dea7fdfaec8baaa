// The client's side of an update under Wine, for update_flow_win32_test.cpp:
//
//   update_flow_driver <manifest path> <install folder> <report>
//
// runs a shell as the client's own (its identifier, so it holds the instance guard the installer
// waits for) with its main window (no web view: Wine has no runtime), and from a worker the
// client's update check (src/update) as the menu item runs it, against the local HTTPS test
// panel, installing into <install folder>; the confirmation is answered "Güncelle". On success the
// restart starts the downloaded installer passively and ends this process with 0. When the check
// ends instead, the boxes it showed go to <report> (JSON) and the process ends with 0 as well.
#include <windows.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "navigation/program_state.hpp"
#include "platform/core/fatal.hpp"
#include "platform/shell/app.hpp"
#include "platform/update/restart.hpp"
#include "update_flow_source.hpp"
#include "win32/core/wide.hpp"
#include "win32/shell/shell_win32.hpp"

using namespace morvellan;
using namespace morvellan::platform;

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string manifest = argv[1];
  const std::filesystem::path root = widen(argv[2]);
  const std::string report = argv[3];

  Shell shell(ShellSettings{.id = "com.tessaro.morvellan", .product_name = "Morvellan",
                            .local_asset_host = "morvellan.localhost", .test_certificate = {}, .trusted_hosts = {}},
              std::make_shared<ProgramState>());
  allow_windows_without_web_view(shell);
  std::thread updater;
  shell.setup([&](App app) -> Result<> {
    auto window = app.create_window(WindowSettings{.label = "main", .url = "index.html", .title = "Morvellan",
                                                   .width = 1320, .height = 840, .min_width = 900,
                                                   .min_height = 600, .handlers = {}});
    if (!window) return std::unexpected(window.error());
    updater = std::thread([app, manifest, root, report, hwnd = window_hwnd(*window)] {
      test::RecordingDialogs dialogs(true);
      test::PanelInstaller installer(test::panel_settings(manifest, InstallPlace{root, root / L"morvellan.exe"}),
                                     [app](const InstallPlace& place) { return restart(app, place); });
      std::atomic<bool> running{false};
      update_check(installer, dialogs, CheckInfo{true, "3.1", "morvellan.example"}, running);
      nlohmann::json boxes = nlohmann::json::array();
      for (const auto& box : dialogs.shown()) boxes.push_back({{"title", box.title}, {"message", box.message}});
      nlohmann::json asked = nlohmann::json::array();
      for (const auto& box : dialogs.asked()) asked.push_back(box.title);
      std::ofstream(report, std::ios::binary) << nlohmann::json{{"shown", boxes}, {"asked", asked}}.dump();
      PostMessageW(hwnd, WM_CLOSE, 0, 0);
    });
    return {};
  });
  auto code = shell.run();
  if (updater.joinable()) updater.join();
  if (!code) fatal_exit("Morvellan başlatılamadı: " + code.error().message);
  return *code;
}
