// Notification bodies as the desktop's notification server reads them. Servers that advertise
// "body-markup" (org.freedesktop.Notifications) read "&", "<" and ">" in a body as markup, so a
// page's text or a server's file name must be escaped for them; the shell's own notification
// service (org.gtk.Notifications), which GIO prefers where it runs, shows bodies as plain text.
#pragma once

#include <gio/gio.h>

#include <string>
#include <string_view>

namespace morvellan::platform {

// "&" -> "&amp;", "<" -> "&lt;", ">" -> "&gt;"; everything else as it is.
std::string escape_body_markup(std::string_view text);

// Whether bodies GIO sends on `bus` reach a server that renders markup in them: no one owns
// org.gtk.Notifications (GIO then talks to org.freedesktop.Notifications) and that server's
// capabilities name "body-markup". Unknown (a server that doesn't answer) counts as markup, so
// a text is never read as markup. Asks the bus, waiting at most a second for each answer.
bool server_renders_body_markup(GDBusConnection* bus);

}  // namespace morvellan::platform
