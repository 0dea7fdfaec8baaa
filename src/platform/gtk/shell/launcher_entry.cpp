/*
 * Broadcasts an application's count over D-Bus as a launcher-entry signal, with a small filter in
 * front that drops calls repeating the last count.
 */
#include "gtk/shell/launcher_entry.hpp"

#include <gio/gio.h>

#include <algorithm>

#include "gtk/core/gobject.hpp"
#include "platform/core/ui_thread.hpp"

namespace morvellan::platform {

void publish_launcher_count(GDBusConnection* connection, const std::string& app_id, unsigned count) {
  assert_ui_thread();
  if (!connection) return;
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(count));
  g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(count != 0));
  // Listeners match on the interface and the entry's URI; the object path is ours to choose.
  std::string path = "/" + app_id;
  // org.example.App becomes /org/example/App/LauncherEntry; an id with a hyphen makes no valid
  // object path and takes the short one below.
  std::replace(path.begin(), path.end(), '.', '/');
  path += "/LauncherEntry";
  if (!g_variant_is_object_path(path.c_str())) path = "/LauncherEntry";
  const std::string uri = "application://" + app_id + ".desktop";
  GError* error = nullptr;
  // The tuple consumes the builder and the call takes the floating tuple, so neither is freed
  // here.
  g_dbus_connection_emit_signal(connection, nullptr, path.c_str(), "com.canonical.Unity.LauncherEntry",
                                "Update", g_variant_new("(sa{sv})", uri.c_str(), &properties), &error);
  GErrorPtr dropped(error);
}

void LauncherCount::update(GDBusConnection* connection, const std::string& app_id, unsigned count) {
  // The count starts at 0, so a first update with 0 sends nothing.
  if (count == shown_) return;
  shown_ = count;
  publish_launcher_count(connection, app_id, count);
}

}  // namespace morvellan::platform
