// The client's GtkApplication: GTK's own, with the activation token of this launch in what it
// hands a running instance.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace morvellan::platform {

// A new application handling command lines; null for an invalid `id`. When this launch is
// handed over, `activation_token` (take_activation_token) goes with its command line where GTK
// sends a startup notification id (the platform data's "desktop-startup-id"): GTK in the running
// instance then activates its main window with it (xdg-activation, where the compositor offers
// it). GTK itself sends only the launcher's DESKTOP_STARTUP_ID, which it reads as it loads.
GtkApplication* new_application(const std::string& id, const std::string& activation_token);

}  // namespace morvellan::platform
