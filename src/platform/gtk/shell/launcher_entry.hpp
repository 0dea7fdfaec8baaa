// The application's entry in docks and launchers: a count shown over its icon while the count is
// visible. Docks and shells on Linux read it from the launcher-entry signal on the session bus
// (com.canonical.Unity.LauncherEntry); a window's own icon (_NET_WM_ICON) is shown by few of them.
#pragma once

#include <string>

#include <gio/gio.h>

namespace morvellan::platform {

// Publishes `count` for the desktop entry `<app_id>.desktop`: visible when not zero, cleared at
// zero. Failures are dropped (no bus, nobody listening). UI thread.
void publish_launcher_count(GDBusConnection* connection, const std::string& app_id, unsigned count);

// The count the entry shows: the open windows that carry a badge. Publishes only changes.
class LauncherCount {
 public:
  void update(GDBusConnection* connection, const std::string& app_id, unsigned count);

 private:
  unsigned shown_ = 0;
};

}  // namespace morvellan::platform
