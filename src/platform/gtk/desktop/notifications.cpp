#include "platform/desktop/notifications.hpp"

#include <gio/gio.h>

#include "gtk/core/gobject.hpp"
#include "gtk/desktop/notification_body.hpp"
#include "platform/core/ui_thread.hpp"
#include "gtk/shell/shell_gtk.hpp"

namespace morvellan::platform {
namespace {

using Handler = std::function<void(const std::string& target)>;

// GIO picks its way to the notification server once a process, at the first notification; so is
// whether that server renders markup in bodies.
bool bodies_are_markup(GApplication* application) {
  static const bool markup = server_renders_body_markup(g_application_get_dbus_connection(application));
  return markup;
}

void on_activate(GSimpleAction*, GVariant* parameter, gpointer data) {
  if (!parameter || !g_variant_is_of_type(parameter, G_VARIANT_TYPE_STRING)) return;
  owner_of<const Handler>(data)(g_variant_get_string(parameter, nullptr));
}

}  // namespace

void show_notification(const App& app, const std::string& title, const std::optional<std::string>& body,
                       const std::optional<NotificationClick>& click) {
  assert_ui_thread();
  auto* gtk = gtk_application(app);
  if (!gtk) return;
  auto notification = GRef<GNotification>::adopt(g_notification_new(title.c_str()));
  // A body is a page's text or a server's file name: never markup.
  if (body)
    g_notification_set_body(notification.get(), bodies_are_markup(G_APPLICATION(gtk))
                                                     ? escape_body_markup(*body).c_str()
                                                     : body->c_str());
  if (click) {
    // The desktop's notification server reports the click; GIO runs the action in this process.
    const std::string action = "app." + click->action;
    g_notification_set_default_action_and_target_value(notification.get(), action.c_str(),
                                                       g_variant_new_string(click->target.c_str()));
  }
  // A null id makes every notification a new one instead of replacing the previous.
  g_application_send_notification(G_APPLICATION(gtk), nullptr, notification.get());
}

void install_notification_action(const App& app, const std::string& action, Handler handler) {
  assert_ui_thread();
  auto* gtk = gtk_application(app);
  if (!gtk) return;
  auto simple = GRef<GSimpleAction>::adopt(g_simple_action_new(action.c_str(), G_VARIANT_TYPE_STRING));
  // The action lives as long as the application; so does its handler.
  connect_owned(simple.get(), "activate", G_CALLBACK(on_activate), std::make_shared<const Handler>(std::move(handler)));
  g_action_map_add_action(G_ACTION_MAP(gtk), G_ACTION(simple.get()));
}

}  // namespace morvellan::platform
