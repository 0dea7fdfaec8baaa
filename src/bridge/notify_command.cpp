/*
 * Turns a bridge call into a desktop notification: both texts are read, then shortened, then
 * handed over with an optional click target. Every path through the command answers the call once,
 * with an error or with null.
 */
#include "bridge/notify_command.hpp"

#include "bridge/arguments.hpp"
#include "bridge/truncate.hpp"
#include "platform/desktop/notifications.hpp"

namespace morvellan {

NotificationContent notification_content(std::string_view title, std::string_view text) {
  NotificationContent content{first_chars(title, max_title_length), std::nullopt};
  if (auto body = first_chars(text, max_text_length); !body.empty()) content.body = std::move(body);
  return content;
}

void notify_command(platform::CommandCall call) {
  // The title is read first, so a call lacking both texts gets the error for "baslik".
  auto title = string_arg(call.args, call.name, "baslik");
  if (!title) return call.completion.fail(title.error().message);
  auto text = string_arg(call.args, call.name, "metin");
  if (!text) return call.completion.fail(text.error().message);

  auto content = notification_content(*title, *text);
  // A click on it leads back to the window that asked (or to "main" when that one has gone).
  std::optional<platform::NotificationClick> click;
  if (call.window)
    click = platform::NotificationClick{std::string(kWindowNotificationAction), call.window->label()};
  platform::show_notification(call.app, content.title, content.body, click);
  // The answer is null whatever show_notification makes of the request.
  call.completion.complete(nullptr);
}

}  // namespace morvellan
