// A panel-like window with the application's menu for keys sent from outside: each menu event
// is written to the file named by the first argument, one identifier a line; "ready" once the
// window is up; at the end (the quit shortcut closes the window), "text:" and what the focused
// text field got typed.
#include <windows.h>

#include <cstdio>
#include <string>

#include "app_menu_fixture.hpp"
#include "platform/desktop/menu.hpp"
#include "stand_in_shell.hpp"
#include "win32/core/wide.hpp"

using namespace morvellan;

namespace {

FILE* events = nullptr;

void record(const std::string& line) {
  std::fprintf(events, "%s\n", line.c_str());
  std::fflush(events);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  events = _wfopen(argv[1], L"w");
  if (!events) return 2;
  auto app = test::make_app();
  auto menu = platform::build_menu(test::app_menu_description());
  if (!menu || !platform::set_app_menu(app, *menu)) return 3;
  platform::add_menu_event_handler(app, [](platform::App, std::string_view id) { record(std::string(id)); });
  HWND window = test::add_window(app, "main", L"morvellan-keys");
  if (!window) return 4;
  // Keys go to a child control, as they go to the web view's host in a panel window.
  HWND field = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 400,
                               28, window, nullptr, GetModuleHandleW(nullptr), nullptr);
  SetForegroundWindow(window);
  SetFocus(field);
  record("ready");
  std::wstring typed;
  MSG message;
  while (IsWindow(window) && GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (argc > 2 && message.message == WM_KEYDOWN)
      record("key:" + std::to_string(message.wParam) + ":" + std::to_string((message.lParam >> 16) & 0x1ff) + ":" +
             std::to_string(reinterpret_cast<UINT_PTR>(GetKeyboardLayout(0))));
    if (test::run_filters(app, message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
    if (IsWindow(field)) {
      wchar_t text[512] = {};
      GetWindowTextW(field, text, 512);
      typed = text;
    }
  }
  record("text:" + platform::narrow(typed));
  std::fclose(events);
  return 0;
}
