#include "platform/update/restart.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/core/gobject.hpp"
#include "platform/core/ui_thread.hpp"

namespace morvellan::platform {
namespace {

void bus_name_call(GDBusConnection* connection, const char* method, const std::string& name) {
  GVariant* parameters = std::string_view(method) == "RequestName"
                             ? g_variant_new("(su)", name.c_str(), 4u /* DBUS_NAME_FLAG_DO_NOT_QUEUE */)
                             : g_variant_new("(s)", name.c_str());
  // The outcome is not needed: the bus has answered, whatever it said.
  GError* error = nullptr;
  GVariantPtr response(g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method, parameters,
      nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error));
  GErrorPtr dropped(error);
}

}  // namespace

Result<> restart(const App& app, const std::filesystem::path& executable) {
  // Ending the program this way skips the end of the event loop: save the windows' places here.
  // The check runs off the UI thread; window geometry is read on it.
  run_on_ui([&] { app.save_placement(); });
  // The new process must find the name free, or it would take itself for a second launch and
  // hand over to a process that is gone. The bus answers only once the name is released.
  GDBusConnection* connection =
      app.gtk() ? g_application_get_dbus_connection(G_APPLICATION(app.gtk())) : nullptr;
  const std::string& name = app.settings().id;
  if (connection) bus_name_call(connection, "ReleaseName", name);

  std::string path = executable.string();
  char* argv[] = {path.data(), nullptr};
  execv(path.c_str(), argv);
  int code = errno;

  if (connection) bus_name_call(connection, "RequestName", name);
  return error("yeni sürüm başlatılamadı: " + std::error_code(code, std::generic_category()).message());
}

}  // namespace morvellan::platform
