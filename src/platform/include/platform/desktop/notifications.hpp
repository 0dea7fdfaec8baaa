// Notification service: desktop notifications through the application (D-Bus notifications).
#pragma once

#include <optional>
#include <string>

typedef struct _GApplication GApplication;

namespace morvellan::platform {

// Shows a notification with a title and an optional body, without waiting; failures are dropped.
void show_notification(GApplication* app, const std::string& title, const std::optional<std::string>& body);

class App;
// The same through the application handle.
void show_notification(const App& app, const std::string& title, const std::optional<std::string>& body);

}  // namespace morvellan::platform
