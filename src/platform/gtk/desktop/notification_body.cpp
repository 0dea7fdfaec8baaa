/*
 * Works out whether a notification body has to be escaped, and escapes it. The caller asks the bus
 * first and escapes only on a true answer, since a plain-text server would show "&amp;" literally.
 */
#include "gtk/desktop/notification_body.hpp"

#include "gtk/core/gobject.hpp"

namespace morvellan::platform {
namespace {

// Applies to each call, so the two queries below can block the calling thread for two seconds
// together.
constexpr int kTimeoutMs = 1000;

// Null stands for every failure, including a reply of another type than `reply_type`; the error
// itself is dropped.
GVariantPtr call(GDBusConnection* bus, const char* name, const char* path, const char* interface,
                 const char* method, GVariant* parameters, const char* reply_type) {
  return GVariantPtr(g_dbus_connection_call_sync(bus, name, path, interface, method, parameters,
                                                           G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                           kTimeoutMs, nullptr, nullptr));
}

}  // namespace

// One pass over the input, so an added "&" isn't escaped again; a second call would turn "&lt;"
// into "&amp;lt;".
std::string escape_body_markup(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

bool server_renders_body_markup(GDBusConnection* bus) {
  if (!bus) return true;
  // GIO's own test for its shell backend: whether the name has an owner.
  auto owned = call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                    g_variant_new("(s)", "org.gtk.Notifications"), "(b)");
  // Stays FALSE when the call failed, which leads on to the capabilities query. GVariant writes a
  // gboolean, wider than a bool.
  gboolean shell_service = FALSE;
  if (owned) g_variant_get(owned.get(), "(b)", &shell_service);
  if (shell_service) return false;
  auto capabilities = call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                           "org.freedesktop.Notifications", "GetCapabilities", nullptr, "(as)");
  if (!capabilities) return true;
  GVariantIter* iter = nullptr;
  g_variant_get(capabilities.get(), "(as)", &iter);
  bool markup = false;
  const char* capability = nullptr;
  // "&s" borrows each string from `capabilities`, so only the iterator needs freeing.
  while (g_variant_iter_next(iter, "&s", &capability))
    if (std::string_view(capability) == "body-markup") markup = true;
  g_variant_iter_free(iter);
  return markup;
}

}  // namespace morvellan::platform
