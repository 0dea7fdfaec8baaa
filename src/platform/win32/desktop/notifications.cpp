#include "platform/desktop/notifications.hpp"

#include <windows.h>

#include <shobjidl.h>

#include <map>
#include <memory>

#include "platform/core/ui_thread.hpp"
#include "win32/core/wide.hpp"
#include "win32/desktop/notification_area.hpp"
#include "win32/shell/shell_win32.hpp"

namespace morvellan::platform {
namespace {

// One notification area per application, made the first time it is needed.
struct AppArea {
  std::weak_ptr<AppImpl> app;
  std::unique_ptr<NotificationArea> area;
};

NotificationArea& area_of(const App& app) {
  static std::map<const AppImpl*, AppArea> areas;
  auto& entry = areas[app.impl().get()];
  // An application made where an ended one lived starts with an area of its own.
  if (entry.area && entry.app.expired()) entry.area.reset();
  auto& slot = entry.area;
  if (!slot) {
    entry.app = app.impl();
    // Toasts, the taskbar's grouping and the Start-menu shortcut the installer makes are
    // matched by this id; it must be set before the first window or notification.
    SetCurrentProcessExplicitAppUserModelID(widen(app.settings().id).c_str());
    slot = std::make_unique<NotificationArea>(app_instance(), widen(app.settings().product_name));
  }
  return *slot;
}

}  // namespace

void show_notification(const App& app, const std::string& title, const std::optional<std::string>& body,
                       const std::optional<NotificationClick>& click) {
  assert_ui_thread();
  std::optional<std::pair<std::string, std::string>> on_click;
  if (click) on_click.emplace(click->action, click->target);
  (void)area_of(app).show(balloon_texts(title, body), std::move(on_click));
}

void install_notification_action(const App& app, const std::string& action,
                                 std::function<void(const std::string& target)> handler) {
  assert_ui_thread();
  area_of(app).set_action(action, std::move(handler));
}

}  // namespace morvellan::platform
