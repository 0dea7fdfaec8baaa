// Notifications to be clicked from outside: shows one that leads to a window, and after its
// click one that leads to a downloaded file; writes "ready", then each click's action and target
// to the file named by the first argument, one a line.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/desktop/notifications.hpp"
#include "stand_in_shell.hpp"

using namespace morvellan;

namespace {
FILE* out = nullptr;
int clicks = 0;
void record(const std::string& line) {
  std::fprintf(out, "%s\n", line.c_str());
  std::fflush(out);
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2 || !(out = _wfopen(argv[1], L"w"))) return 2;
  auto app = test::make_app();
  platform::install_notification_action(app, "notification-window", [&](const std::string& label) {
    record("window " + label);
    ++clicks;
    platform::show_notification(app, "İndirme tamamlandı", std::string("rapor.pdf İndirilenler klasörüne kaydedildi."),
                                platform::NotificationClick{"notification-download", "C:\\indirilenler\\rapor.pdf"});
  });
  platform::install_notification_action(app, "notification-download", [&](const std::string& file) {
    record("file " + file);
    ++clicks;
  });
  platform::show_notification(app, "Yeni not", std::string("Müşteri aradı"),
                              platform::NotificationClick{"notification-window", "p-1"});
  record("ready");
  const DWORD end = GetTickCount() + 60000;
  MSG message;
  while (clicks < 2 && GetTickCount() < end) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
  }
  std::fclose(out);
  return clicks == 2 ? 0 : 1;
}
