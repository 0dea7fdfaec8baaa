// A small client of the Win32 shell for the backend tests under Wine (no WebView2 runtime there):
// windows are made without their web view, everything else is the shell's own code. Each mode is
// one process; the test driver (shell_win32_test.cpp) starts them and reads what they report.
//
//   window <id> <report> [resize W H] [move X Y] [maximize] [tiny]
//       opens "main" as the client does (title, 1320 × 840, minimum 900 × 600), applies the
//       steps, reports the window's facts as JSON, then closes it (the placement is saved).
//   guard <id> <report>
//       opens "main" minimised and writes "<report>.ready"; a later launch of the same id is
//       handed over to it: the hand-over (show, restore, bring to the front) runs, its facts are
//       reported, and the window closes. A later launch itself exits 0 at once.
//   start <id>
//       starts as the client does without allowing a missing runtime: the start failure.
//   leave <id> <report>
//       opens three windows without a web view (their pages aren't ready: each agrees at once),
//       asks their pages to leave, closes one with WM_CLOSE, then quits with close_all_windows;
//       reports what each step did. The question a page puts needs the runtime: not here.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/fatal.hpp"
#include "platform/core/ui_thread.hpp"
#include "platform/shell/app.hpp"
#include "win32/core/wide.hpp"
#include "win32/shell/shell_win32.hpp"

namespace morvellan {
struct ProgramState {};
}  // namespace morvellan

using namespace morvellan;
using namespace morvellan::platform;

namespace {

WindowSettings main_window() {
  return WindowSettings{.label = "main", .url = "index.html", .title = "Morvellan", .width = 1320, .height = 840,
                        .min_width = 900, .min_height = 600, .handlers = {}};
}

nlohmann::json facts_of(const Window& window) {
  HWND hwnd = window_hwnd(window);
  wchar_t title[256] = {};
  GetWindowTextW(hwnd, title, 256);
  RECT client{}, frame{};
  GetClientRect(hwnd, &client);
  GetWindowRect(hwnd, &frame);
  MINMAXINFO limits{};
  SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  RECT min_frame{0, 0, 0, 0};
  AdjustWindowRectExForDpi(&min_frame, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), GetMenu(hwnd) != nullptr,
                           static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)), GetDpiForWindow(hwnd));
  return {{"title", narrow(title)},
          {"dpi", GetDpiForWindow(hwnd)},
          {"client", {client.right - client.left, client.bottom - client.top}},
          {"frame", {frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top}},
          // The smallest client area the frame allows: the minimum track size less the frame.
          {"min_client",
           {limits.ptMinTrackSize.x - (min_frame.right - min_frame.left),
            limits.ptMinTrackSize.y - (min_frame.bottom - min_frame.top)}},
          {"maximized", IsZoomed(hwnd) != FALSE},
          {"iconic", IsIconic(hwnd) != FALSE},
          {"visible", IsWindowVisible(hwnd) != FALSE},
          {"foreground", GetForegroundWindow() == hwnd},
          {"dpi_awareness",
           GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()) == DPI_AWARENESS_PER_MONITOR_AWARE
               ? "per-monitor"
               : "other"}};
}

void write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Lets the window settle: the steps' messages are handled before the facts are read.
void then(std::function<void()> step) {
  post_to_ui([step = std::move(step)] {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    step();
  });
}

int window_mode(const std::string& id, const std::string& report, std::vector<std::string> steps) {
  Shell shell(ShellSettings{.id = id, .product_name = "Morvellan", .local_asset_host = "morvellan.localhost",
                            .test_certificate = {}, .trusted_hosts = {}},
              std::make_shared<ProgramState>());
  allow_windows_without_web_view(shell);
  shell.setup([report, steps](App app) -> Result<> {
    auto window = app.create_window(main_window());
    if (!window) return std::unexpected(window.error());
    HWND hwnd = window_hwnd(*window);
    for (std::size_t i = 0; i < steps.size(); ++i) {
      if (steps[i] == "resize") {
        const int w = std::stoi(steps[i + 1]), h = std::stoi(steps[i + 2]);
        SetWindowPos(hwnd, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER);
        i += 2;
      } else if (steps[i] == "move") {
        const int x = std::stoi(steps[i + 1]), y = std::stoi(steps[i + 2]);
        SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        i += 2;
      } else if (steps[i] == "tiny") {
        // Far below the minimum: the frame keeps its minimum client area.
        SetWindowPos(hwnd, nullptr, 0, 0, 200, 150, SWP_NOMOVE | SWP_NOZORDER);
      } else if (steps[i] == "maximize") {
        ShowWindow(hwnd, SW_MAXIMIZE);
      }
    }
    then([app, window = *window, report]() mutable {
      write(report, facts_of(window).dump());
      PostMessageW(window_hwnd(window), WM_CLOSE, 0, 0);
    });
    return {};
  });
  auto code = shell.run();
  if (!code) fatal_exit("Morvellan başlatılamadı: " + code.error().message);
  return *code;
}

int guard_mode(const std::string& id, const std::string& report) {
  Shell shell(ShellSettings{.id = id, .product_name = "Morvellan", .local_asset_host = "morvellan.localhost",
                            .test_certificate = {}, .trusted_hosts = {}},
              std::make_shared<ProgramState>());
  allow_windows_without_web_view(shell);
  // The client's hand-over: show, restore, focus and bring to the front, each failure ignored.
  shell.on_second_launch([report](App app, std::vector<std::string> args, std::string dir) {
    auto window = app.find_window("main");
    if (!window) return;
    (void)window->show();
    (void)window->deiconify();
    (void)window->present_and_focus();
    then([window = *window, report, args, dir]() mutable {
      auto facts = facts_of(window);
      facts["args"] = args;
      facts["dir"] = dir;
      write(report, facts.dump());
      PostMessageW(window_hwnd(window), WM_CLOSE, 0, 0);
    });
  });
  shell.setup([report](App app) -> Result<> {
    auto window = app.create_window(main_window());
    if (!window) return std::unexpected(window.error());
    ShowWindow(window_hwnd(*window), SW_MINIMIZE);
    then([report] { write(report + ".ready", "ready"); });
    return {};
  });
  auto code = shell.run();
  if (!code) fatal_exit("Morvellan başlatılamadı: " + code.error().message);
  return *code;
}

int leave_mode(const std::string& id, const std::string& report) {
  Shell shell(ShellSettings{.id = id, .product_name = "Morvellan", .local_asset_host = "morvellan.localhost",
                            .test_certificate = {}, .trusted_hosts = {}},
              std::make_shared<ProgramState>());
  allow_windows_without_web_view(shell);
  auto facts = std::make_shared<nlohmann::json>();
  auto open_count = [](const App& app) {
    int open = 0;
    for (const auto& window : app.windows())
      if (IsWindow(window_hwnd(window))) ++open;
    return open;
  };
  shell.setup([report, facts, open_count](App app) -> Result<> {
    std::vector<HWND> windows;
    for (const char* label : {"main", "p-1", "p-2"}) {
      auto settings = main_window();
      settings.label = label;
      auto window = app.create_window(std::move(settings));
      if (!window) return std::unexpected(window.error());
      windows.push_back(window_hwnd(*window));
    }
    (*facts)["answers"] = nlohmann::json::array();
    app.ask_pages_to_leave([facts](bool all_agreed) {
      (*facts)["answers"].push_back(all_agreed);
      (*facts)["answered_on_ui_thread"] = is_ui_thread();
    });
    then([app, facts, windows, report, open_count] {
      (*facts)["open_after_ask"] = open_count(app);
      PostMessageW(windows[1], WM_CLOSE, 0, 0);
      then([app, facts, windows, report, open_count] {
        (*facts)["closed_window_gone"] = !IsWindow(windows[1]);
        (*facts)["open_after_close"] = open_count(app);
        // Written before the quit: the loop ends with the last window.
        write(report, facts->dump());
        close_all_windows(app);
      });
    });
    return {};
  });
  auto code = shell.run();
  if (!code) fatal_exit("Morvellan başlatılamadı: " + code.error().message);
  return *code;
}

int start_mode(const std::string& id) {
  Shell shell(ShellSettings{.id = id, .product_name = "Morvellan", .local_asset_host = "morvellan.localhost",
                            .test_certificate = {}, .trusted_hosts = {}},
              std::make_shared<ProgramState>());
  shell.setup([](App app) -> Result<> {
    auto window = app.create_window(main_window());
    if (!window) return std::unexpected(window.error());
    return {};
  });
  auto code = shell.run();
  // As the client's start-up does.
  if (!code) fatal_exit("Morvellan başlatılamadı: " + code.error().message);
  return *code;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  if (args.size() >= 4 && args[1] == "window")
    return window_mode(args[2], args[3], std::vector<std::string>(args.begin() + 4, args.end()));
  if (args.size() == 4 && args[1] == "guard") return guard_mode(args[2], args[3]);
  if (args.size() == 3 && args[1] == "start") return start_mode(args[2]);
  if (args.size() == 4 && args[1] == "leave") return leave_mode(args[2], args[3]);
  std::fprintf(stderr, "usage: shell_probe window|guard|start|leave <id> ...\n");
  return 2;
}
