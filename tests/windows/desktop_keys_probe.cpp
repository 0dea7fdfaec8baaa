// The client's menu on a window of the real Win32 shell (without its web view: Wine has no
// runtime), for keys sent from outside. Writes to the file named by the first argument: "ready"
// once the window is up, each menu event's identifier, one a line, each key press as Windows
// reports it ("key:<virtual key>:<scan code>"), and at the end (the quit shortcut closes the
// window) "text:" with what the focused text field got typed.

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app_menu_fixture.hpp"
#include "platform/core/fatal.hpp"
#include "platform/desktop/menu.hpp"
#include "platform/shell/app.hpp"
#include "win32/core/wide.hpp"
#include "win32/shell/shell_win32.hpp"

namespace morvellan {
struct ProgramState {};
}  // namespace morvellan

using namespace morvellan;
using namespace morvellan::platform;

namespace {

FILE* events = nullptr;

void record(const std::string& line) {
  std::fprintf(events, "%s\n", line.c_str());
  std::fflush(events);
}

// What the field holds when it goes, written once.
LRESULT CALLBACK field_subclass(HWND field, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR) {
  if (message == WM_DESTROY) {
    wchar_t text[512] = {};
    GetWindowTextW(field, text, 512);
    record("text:" + narrow(text));
  }
  return DefSubclassProc(field, message, wparam, lparam);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2 || !(events = _wfopen(argv[1], L"w"))) return 2;
  Shell shell(ShellSettings{.id = "tr.morvellan.test.keys",
                            .product_name = "Morvellan",
                            .local_asset_host = "morvellan.localhost",
                            .test_certificate = {},
                            .trusted_hosts = {}},
              std::make_shared<ProgramState>());
  allow_windows_without_web_view(shell);
  // Registered first, so it sees each key before the menu's accelerators take it.
  add_message_filter(shell, [](MSG& message) {
    if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN)
      record("key:" + std::to_string(message.wParam) + ":" + std::to_string((message.lParam >> 16) & 0x1ff));
    return false;
  });
  shell.setup([](App app) -> Result<> {
    auto menu = build_menu(test::app_menu_description());
    if (!menu) return std::unexpected(menu.error());
    if (auto set = set_app_menu(app, *menu); !set) return set;
    add_menu_event_handler(app, [](App, std::string_view id) { record(std::string(id)); });
    auto window = app.create_window(WindowSettings{.label = "main",
                                                   .url = "index.html",
                                                   .title = "morvellan-keys",
                                                   .width = 900,
                                                   .height = 600,
                                                   .min_width = 400,
                                                   .min_height = 300,
                                                   .handlers = {}});
    if (!window) return std::unexpected(window.error());
    HWND hwnd = window_hwnd(*window);
    // Keys go to a child control, as they go to the web view's host in a panel window.
    HWND field = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10,
                                 10, 400, 28, hwnd, nullptr, app_instance(), nullptr);
    SetWindowSubclass(field, field_subclass, 1, 0);
    SetForegroundWindow(hwnd);
    SetFocus(field);
    record(GetMenu(hwnd) ? "ready" : "no menu bar");
    return {};
  });
  auto code = shell.run();
  if (!code) fatal_exit("Morvellan başlatılamadı: " + code.error().message);
  std::fclose(events);
  return *code;
}
