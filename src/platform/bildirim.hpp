// Notification service: desktop notifications through the application (D-Bus notifications).
#pragma once

#include <optional>
#include <string>

typedef struct _GApplication GApplication;

namespace morvellan::platform {

// Shows a notification with a title and an optional body, without waiting; failures are dropped.
void bildirim_goster(GApplication* uygulama, const std::string& baslik,
                     const std::optional<std::string>& govde);

class Uygulama;
// The same through the application handle.
void bildirim_goster(const Uygulama& uygulama, const std::string& baslik,
                     const std::optional<std::string>& govde);

}  // namespace morvellan::platform
