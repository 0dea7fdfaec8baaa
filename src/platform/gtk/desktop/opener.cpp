/*
 * Opens a URI in its default application, or asks the file manager over the session bus to show a
 * file. The second falls back to the first, with the file's folder, when the bus or the call
 * fails. Neither waits for the launch or the reply, and failures are dropped, not reported to the
 * caller.
 */
#include "platform/desktop/opener.hpp"

#include <gio/gio.h>

#include <memory>

#include "gtk/core/gobject.hpp"
#include "platform/core/ui_thread.hpp"

namespace morvellan::platform {

void open_with_default_app(const std::string& uri) {
  // GIO's launch may touch the display's launch context: keep it on the UI thread, and let the
  // async variant report (and drop) its outcome later instead of waiting here.
  auto launch = [uri] {
    assert_ui_thread();
    g_app_info_launch_default_for_uri_async(
        uri.c_str(), nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer) {
          GError* error = nullptr;
          g_app_info_launch_default_for_uri_finish(result, &error);
          GErrorPtr dropped(error);
        },
        nullptr);
  };
  // The lambda holds its own copy of the URI, so a posted launch can outlive the caller's string.
  if (is_ui_thread())
    launch();
  else
    post_to_ui(launch);
}

void show_in_file_manager(const std::string& path) {
  assert_ui_thread();
  GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  GCharPtr folder(g_path_get_dirname(path.c_str()));
  GCharPtr folder_uri(g_filename_to_uri(folder.get(), nullptr, nullptr));
  // A relative path has no file URI, so it ends here with nothing opened.
  if (!uri || !folder_uri) return;
  GError* error = nullptr;
  auto bus = GRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  GErrorPtr bus_error(error);
  if (!bus) return open_with_default_app(folder_uri.get());
  const char* items[] = {uri.get(), nullptr};
  g_dbus_connection_call(
      bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", items, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 10000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes back the string allocated for this call, freeing it whether the call succeeded or
        // not.
        std::unique_ptr<std::string> fallback(static_cast<std::string*>(data));
        GError* call_error = nullptr;
        GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &call_error));
        GErrorPtr dropped(call_error);
        if (!reply) open_with_default_app(*fallback);
      },
      new std::string(folder_uri.get()));
}

}  // namespace morvellan::platform
