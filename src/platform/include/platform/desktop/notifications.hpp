// Notification service: desktop notifications through the application (D-Bus notifications).
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace morvellan::platform {

class App;

// What clicking a notification does: runs the application action `action` (installed with
// install_notification_action) with `target` as its parameter.
struct NotificationClick {
  std::string action;
  std::string target;
};

// Shows a notification with a title and an optional body, without waiting; failures are dropped.
// UI thread.
void show_notification(const App& app, const std::string& title, const std::optional<std::string>& body,
                       const std::optional<NotificationClick>& click = std::nullopt);

// Installs the action a click on a notification runs: `handler` gets the notification's target,
// on the UI thread. The name is a plain action name ("notification-window"). UI thread.
void install_notification_action(const App& app, const std::string& action,
                                 std::function<void(const std::string& target)> handler);

}  // namespace morvellan::platform
