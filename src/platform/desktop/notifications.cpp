#include "platform/desktop/notifications.hpp"

#include <gio/gio.h>

#include "platform/core/gobject.hpp"
#include "platform/core/ui_thread.hpp"
#include "platform/shell/app.hpp"

namespace morvellan::platform {

void show_notification(GApplication* app, const std::string& title, const std::optional<std::string>& body) {
  assert_ui_thread();
  auto notification = GRef<GNotification>::adopt(g_notification_new(title.c_str()));
  if (body) g_notification_set_body(notification.get(), body->c_str());
  // A null id makes every notification a new one instead of replacing the previous.
  g_application_send_notification(app, nullptr, notification.get());
}

void show_notification(const App& app, const std::string& title, const std::optional<std::string>& body) {
  if (auto* gtk = app.gtk()) show_notification(G_APPLICATION(gtk), title, body);
}

}  // namespace morvellan::platform
