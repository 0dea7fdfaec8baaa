#include "gtk/shell/activation_token.hpp"

#include <gdk/gdkwayland.h>

namespace morvellan::platform {

namespace {

bool usable(const char* token) { return token && *token && g_utf8_validate(token, -1, nullptr); }

}  // namespace

std::string take_activation_token() {
  const char* token = g_getenv("XDG_ACTIVATION_TOKEN");
  // A startup notification id of the launcher's own goes first: GTK uses that one itself.
  std::string taken = usable(token) && !g_getenv("DESKTOP_STARTUP_ID") ? token : "";
  g_unsetenv("XDG_ACTIVATION_TOKEN");
  return taken;
}

void use_activation_token(const std::string& token) {
  auto* display = gdk_display_get_default();
  if (token.empty() || !display || !GDK_IS_WAYLAND_DISPLAY(display)) return;
  gdk_wayland_display_set_startup_notification_id(display, token.c_str());
}

}  // namespace morvellan::platform
