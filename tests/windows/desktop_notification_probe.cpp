// Notifications to be clicked from outside: shows one that leads to a window, and after its
// click one that leads to a downloaded file; writes "ready", then each click's action and target
// to the file named by the first argument, one a line.
#include <windows.h>

#include <cstdio>
#include <string>

#include "desktop_shell.hpp"
#include "platform/desktop/notifications.hpp"

using namespace morvellan;

namespace {
FILE* out = nullptr;
void record(const std::string& line) {
  std::fprintf(out, "%s\n", line.c_str());
  std::fflush(out);
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2 || !(out = _wfopen(argv[1], L"w"))) return 2;
  test::run_shell("tr.morvellan.test.clicks", nullptr, [](platform::App app) -> platform::Result<> {
    auto window = test::open_window(app, "main");
    if (!window) return std::unexpected(window.error());
    platform::install_notification_action(app, "notification-window", [app](const std::string& label) {
      record("window " + label);
      platform::show_notification(
          app, "İndirme tamamlandı", std::string("rapor.pdf İndirilenler klasörüne kaydedildi."),
          platform::NotificationClick{"notification-download", "C:\\indirilenler\\rapor.pdf"});
    });
    platform::install_notification_action(app, "notification-download", [app](const std::string& file) {
      record("file " + file);
      test::close_all(app);
    });
    platform::show_notification(app, "Yeni not", std::string("Müşteri aradı"),
                                platform::NotificationClick{"notification-window", "p-1"});
    record("ready");
    return {};
  });
  std::fclose(out);
  return test::failures();
}
