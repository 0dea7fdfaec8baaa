#include "platform/desktop/opener.hpp"

#include <gio/gio.h>

#include "platform/core/ui_thread.hpp"

namespace morvellan::platform {

void open_with_default_app(const std::string& uri) {
  // GIO's launch may touch the display's launch context: keep it on the UI thread, and let the
  // async variant report (and drop) its outcome later instead of waiting here.
  auto ac = [uri] {
    g_app_info_launch_default_for_uri_async(
        uri.c_str(), nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer) {
          GError* error = nullptr;
          if (!g_app_info_launch_default_for_uri_finish(result, &error)) g_clear_error(&error);
        },
        nullptr);
  };
  if (is_ui_thread())
    ac();
  else
    post_to_ui(ac);
}

}  // namespace morvellan::platform
