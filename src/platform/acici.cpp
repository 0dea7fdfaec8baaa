#include "platform/acici.hpp"

#include <gio/gio.h>

#include "platform/ui_is_parcacigi.hpp"

namespace morvellan::platform {

void varsayilan_uygulamayla_ac(const std::string& uri) {
  // GIO's launch may touch the display's launch context: keep it on the UI thread, and let the
  // async variant report (and drop) its outcome later instead of waiting here.
  auto ac = [uri] {
    g_app_info_launch_default_for_uri_async(
        uri.c_str(), nullptr, nullptr,
        [](GObject*, GAsyncResult* sonuc, gpointer) {
          GError* hata = nullptr;
          if (!g_app_info_launch_default_for_uri_finish(sonuc, &hata)) g_clear_error(&hata);
        },
        nullptr);
  };
  if (ui_is_parcacigi_mi())
    ac();
  else
    ui_ya_gonder(ac);
}

}  // namespace morvellan::platform
