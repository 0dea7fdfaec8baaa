#include "win32/desktop/notification_area.hpp"

#include <shellapi.h>

#include "win32/core/wide.hpp"
#include "win32/desktop/product_icons.hpp"
#include "win32/shell/shell_win32.hpp"

namespace morvellan::platform {
namespace {

constexpr wchar_t kWindowClass[] = L"MorvellanNotificationArea";
constexpr UINT kIconId = 1;

NOTIFYICONDATAW icon_data(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = kIconId;
  return data;
}

HICON area_icon() {
  if (HICON icon = product_icon(true)) return icon;
  return LoadIconW(nullptr, IDI_APPLICATION);
}

}  // namespace

std::wstring fit_balloon_text(std::wstring text, std::size_t units) {
  if (units == 0) return {};
  if (text.size() < units) return text;
  std::size_t end = units - 1;
  // A high surrogate left at the end would stand for half a character.
  if (end > 0 && text[end - 1] >= 0xd800 && text[end - 1] < 0xdc00) --end;
  text.resize(end);
  return text;
}

BalloonTexts balloon_texts(const std::string& title, const std::optional<std::string>& body) {
  BalloonTexts texts{fit_balloon_text(widen(title), kBalloonTitleUnits),
                     body ? fit_balloon_text(widen(*body), kBalloonTextUnits) : std::wstring()};
  if (texts.text.empty()) texts.text = L" ";
  return texts;
}

NotificationArea::NotificationArea(HINSTANCE instance, std::wstring tip)
    : instance_(instance), tip_(std::move(tip)) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = instance_;
  window_class.lpszClassName = kWindowClass;
  RegisterClassExW(&window_class);  // fails harmlessly when a second area registers it again
  // A hidden top-level window, not a message-only one: Explorer broadcasts "TaskbarCreated" to
  // top-level windows when it restarts, and the icon must then be added again.
  window_ = CreateWindowExW(0, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance_, this);
  taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
}

NotificationArea::~NotificationArea() {
  if (icon_added_) {
    auto data = icon_data(window_);
    Shell_NotifyIconW(NIM_DELETE, &data);
  }
  if (window_) DestroyWindow(window_);
}

bool NotificationArea::add_icon() {
  if (icon_added_) return true;
  if (!window_) return false;
  auto data = icon_data(window_);
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  data.uCallbackMessage = message_notification_click;
  data.hIcon = area_icon();
  wcsncpy_s(data.szTip, tip_.c_str(), _TRUNCATE);
  if (!Shell_NotifyIconW(NIM_ADD, &data)) return false;
  data.uVersion = NOTIFYICON_VERSION_4;
  Shell_NotifyIconW(NIM_SETVERSION, &data);
  icon_added_ = true;
  return true;
}

bool NotificationArea::show(const BalloonTexts& texts,
                            std::optional<std::pair<std::string, std::string>> click) {
  if (!add_icon()) return false;
  auto data = icon_data(window_);
  data.uFlags = NIF_INFO;
  wcsncpy_s(data.szInfoTitle, texts.title.c_str(), _TRUNCATE);
  wcsncpy_s(data.szInfo, texts.text.c_str(), _TRUNCATE);
  data.dwInfoFlags = NIIF_USER | NIIF_LARGE_ICON | NIIF_RESPECT_QUIET_TIME;
  data.hBalloonIcon = product_icon(false) ? product_icon(false) : area_icon();
  if (!Shell_NotifyIconW(NIM_MODIFY, &data)) return false;
  // Windows reports a click on the balloon shown last; an earlier one has been replaced.
  click_ = std::move(click);
  return true;
}

void NotificationArea::set_action(const std::string& name, Action action) {
  actions_[name] = std::move(action);
}

void NotificationArea::clicked() {
  if (!click_) return;
  auto [name, target] = *click_;
  auto found = actions_.find(name);
  if (found == actions_.end()) return;
  auto action = found->second;  // the action may replace itself while it runs
  action(target);
}

LRESULT CALLBACK NotificationArea::window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* area = reinterpret_cast<NotificationArea*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (area && message == message_notification_click) {
    // Version 4: the event in the low word of lparam, the icon's id in the high word. Choosing
    // the icon itself leads to the last notification as well: its balloon may be gone, and
    // Wine reports no click on a balloon at all.
    const UINT event = LOWORD(lparam);
    if (HIWORD(lparam) == kIconId &&
        (event == NIN_BALLOONUSERCLICK || event == NIN_SELECT || event == NIN_KEYSELECT))
      area->clicked();
    return 0;
  }
  if (area && area->taskbar_created_ && message == area->taskbar_created_) {
    area->icon_added_ = false;
    area->add_icon();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace morvellan::platform
