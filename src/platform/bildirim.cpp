#include "platform/bildirim.hpp"

#include <gio/gio.h>

#include "platform/gnesne.hpp"
#include "platform/uygulama.hpp"

namespace morvellan::platform {

void bildirim_goster(GApplication* uygulama, const std::string& baslik,
                     const std::optional<std::string>& govde) {
  auto bildirim = Nesne<GNotification>::sahiplen(g_notification_new(baslik.c_str()));
  if (govde) g_notification_set_body(bildirim.get(), govde->c_str());
  // A null id makes every notification a new one instead of replacing the previous.
  g_application_send_notification(uygulama, nullptr, bildirim.get());
}

void bildirim_goster(const Uygulama& uygulama, const std::string& baslik,
                     const std::optional<std::string>& govde) {
  if (auto* gtk = uygulama.gtk()) bildirim_goster(G_APPLICATION(gtk), baslik, govde);
}

}  // namespace morvellan::platform
