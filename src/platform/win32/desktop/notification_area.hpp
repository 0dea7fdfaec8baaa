// Notifications as Windows shows them for a desktop program: balloons of one notification-area
// icon, which Windows 10 and later turn into toasts under the process's user model id. A click
// on the balloon (or its toast), or on the icon, comes back as a message to a hidden window of
// this thread and runs the action of the notification shown last.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace morvellan::platform {

// What a balloon's texts hold at most, in UTF-16 units with the terminating null.
inline constexpr std::size_t kBalloonTitleUnits = 64;
inline constexpr std::size_t kBalloonTextUnits = 256;

// `text` cut to fit `units` UTF-16 units with the terminating null, never inside a surrogate pair.
std::wstring fit_balloon_text(std::wstring text, std::size_t units);

// The balloon texts of a notification: a title alone shows as the title over an empty line (an
// empty text would take the balloon away instead of showing it).
struct BalloonTexts {
  std::wstring title;
  std::wstring text;
};
BalloonTexts balloon_texts(const std::string& title, const std::optional<std::string>& body);

class NotificationArea {
 public:
  using Action = std::function<void(const std::string& target)>;

  // `tip`: the icon's tooltip (the product name). UI thread, as every member.
  NotificationArea(HINSTANCE instance, std::wstring tip);
  NotificationArea(const NotificationArea&) = delete;
  NotificationArea& operator=(const NotificationArea&) = delete;
  ~NotificationArea();

  // Shows the balloon; a click on it runs the action `click_action` with `click_target`.
  // False where Windows refused it (no notification area).
  bool show(const BalloonTexts& texts, std::optional<std::pair<std::string, std::string>> click);
  void set_action(const std::string& name, Action action);

  // The hidden window that takes the icon's messages.
  HWND window() const { return window_; }
  // What a click on the balloon shown last would run now (action name and target).
  const std::optional<std::pair<std::string, std::string>>& pending_click() const { return click_; }

 private:
  static LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  bool add_icon();
  void clicked();

  HINSTANCE instance_;
  std::wstring tip_;
  HWND window_ = nullptr;
  bool icon_added_ = false;
  UINT taskbar_created_ = 0;
  std::map<std::string, Action> actions_;
  std::optional<std::pair<std::string, std::string>> click_;
};

}  // namespace morvellan::platform
