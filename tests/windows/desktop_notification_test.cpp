// Notifications: the balloon texts made from what the program gives (cut to what a balloon
// holds, never inside a character), the process's user model id, the notification-area icon
// Windows accepts, and a click on the balloon running the action of the notification shown last.

#include <windows.h>

#include <shellapi.h>
#include <shobjidl.h>

#include <string>
#include <vector>

#include "check.hpp"
#include "desktop_shell.hpp"
#include "platform/desktop/notifications.hpp"
#include "win32/desktop/notification_area.hpp"
#include "win32/shell/shell_win32.hpp"

using namespace morvellan;

namespace {

void check_texts() {
  struct Case {
    const char* name;
    std::string title;
    std::optional<std::string> body;
    std::wstring want_title, want_text;
  };
  const std::string long_title(120, 'a');
  std::string astral_at_cut = std::string(62, 'b') + "\xF0\x9F\x94\x94" + "c";  // U+1F514 on units 63-64
  const std::string long_body = std::string(299, 'x') + "\xC3\xBC";             // 300 characters
  const std::vector<Case> cases = {
      {"title and body", "İndirme tamamlandı", "rapor.pdf İndirilenler klasörüne kaydedildi.",
       L"İndirme tamamlandı", L"rapor.pdf İndirilenler klasörüne kaydedildi."},
      {"title alone", "Yeni poliçe", std::nullopt, L"Yeni poliçe", L" "},
      {"empty title", "", std::string("metin"), L"", L"metin"},
      {"title cut to the balloon's 63 units", long_title, std::nullopt, std::wstring(63, L'a'), L" "},
      {"a character outside the BMP is not split", astral_at_cut, std::nullopt, std::wstring(62, L'b'), L" "},
      {"body cut to the balloon's 255 units", "t", long_body, L"t", std::wstring(255, L'x')},
      {"markup is text", "<b>&amp;</b>", std::string("<toast/>"), L"<b>&amp;</b>", L"<toast/>"},
  };
  for (const auto& c : cases) {
    auto texts = platform::balloon_texts(c.title, c.body);
    CHECK_EQ(texts.title, c.want_title, std::string(c.name) + ": title");
    CHECK_EQ(texts.text, c.want_text, std::string(c.name) + ": text");
  }
}

platform::Result<> check_area(platform::App app) {
  auto windows_asked = std::make_shared<std::vector<std::string>>();
  auto files_asked = std::make_shared<std::vector<std::string>>();
  platform::install_notification_action(
      app, "notification-window",
      [windows_asked](const std::string& label) { windows_asked->push_back(label); });
  platform::install_notification_action(
      app, "notification-download", [files_asked](const std::string& file) { files_asked->push_back(file); });
  PWSTR id = nullptr;
  const HRESULT read = GetCurrentProcessExplicitAppUserModelID(&id);
  if (read == E_NOTIMPL) {
    // Wine 8 keeps no user model id (the setter accepts it, the getter is not implemented).
    std::fputs("desktop_notification_test: the system can't report the user model id; not checked\n", stderr);
  } else {
    CHECK(SUCCEEDED(read));
    CHECK_EQ(std::wstring(id ? id : L""), std::wstring(L"tr.morvellan.test.notifications"), "user model id");
    CoTaskMemFree(id);
  }

  HWND area = FindWindowW(L"MorvellanNotificationArea", nullptr);
  CHECK(area != nullptr);
  auto click = [&] {
    SendMessageW(area, platform::message_notification_click, 0, MAKELPARAM(NIN_BALLOONUSERCLICK, 1));
  };

  // What Windows says to the icon and its balloon (Wine's notification area takes both).
  NOTIFYICONDATAW probe{};
  probe.cbSize = sizeof probe;
  probe.hWnd = area;
  probe.uID = 1;
  platform::show_notification(app, "Yeni not", std::string("Müşteri aradı"),
                              platform::NotificationClick{"notification-window", "p-1"});
  CHECK(Shell_NotifyIconW(NIM_MODIFY, &probe));  // the icon is there to modify
  click();
  platform::show_notification(
      app, "İndirme tamamlandı", std::string("rapor.pdf İndirilenler klasörüne kaydedildi."),
      platform::NotificationClick{"notification-download", "C:\\Users\\u\\Downloads\\rapor.pdf"});
  click();
  // A notification without a click action leaves clicks without effect.
  platform::show_notification(app, "Bilgi", std::nullopt);
  click();
  // A click Windows reports for another icon, or another event, runs nothing.
  platform::show_notification(app, "Yeni not", std::nullopt,
                              platform::NotificationClick{"notification-window", "main"});
  SendMessageW(area, platform::message_notification_click, 0, MAKELPARAM(NIN_BALLOONUSERCLICK, 2));
  SendMessageW(area, platform::message_notification_click, 0, MAKELPARAM(NIN_BALLOONTIMEOUT, 1));

  CHECK(*windows_asked == std::vector<std::string>{"p-1"});
  CHECK(*files_asked == std::vector<std::string>{"C:\\Users\\u\\Downloads\\rapor.pdf"});
  return {};
}

}  // namespace

int main() {
  check_texts();
  test::run_shell("tr.morvellan.test.notifications", nullptr, [](platform::App app) -> platform::Result<> {
    // A window keeps the loop going while the area is checked; it closes at the end.
    auto window = test::open_window(app, "main");
    if (!window) return std::unexpected(window.error());
    auto checked = check_area(app);
    test::close_all(app);
    return checked;
  });
  if (test::failures() == 0) std::fputs("desktop_notification_test: all checks passed\n", stderr);
  return test::failures();
}
