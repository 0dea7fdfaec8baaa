// The command "bildir": a desktop notification with a title and an optional body.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/bridge/call.hpp"

namespace morvellan {

// The application action a click on a "bildir" notification runs, with the calling window's label.
inline constexpr std::string_view kWindowNotificationAction = "notification-window";

inline constexpr std::size_t max_title_length = 120;
inline constexpr std::size_t max_text_length = 300;

struct NotificationContent {
  std::string title;
  std::optional<std::string> body;  // nullopt: a notification with a title alone
};

// The title cut to 120 characters, the body to 300; an empty body is no body.
NotificationContent notification_content(std::string_view title, std::string_view text);

// Reads "baslik" and "metin", hands the notification to the service without waiting, answers null.
void notify_command(platform::CommandCall call);

}  // namespace morvellan
