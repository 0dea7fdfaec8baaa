#include "platform/desktop/opener.hpp"

#include <gio/gio.h>

#include "platform/core/gobject.hpp"
#include "platform/core/ui_thread.hpp"

namespace morvellan::platform {

void open_with_default_app(const std::string& uri) {
  // GIO's launch may touch the display's launch context: keep it on the UI thread, and let the
  // async variant report (and drop) its outcome later instead of waiting here.
  auto launch = [uri] {
    assert_ui_thread();
    g_app_info_launch_default_for_uri_async(
        uri.c_str(), nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer) {
          GError* error = nullptr;
          g_app_info_launch_default_for_uri_finish(result, &error);
          GErrorPtr dropped(error);
        },
        nullptr);
  };
  if (is_ui_thread())
    launch();
  else
    post_to_ui(launch);
}

}  // namespace morvellan::platform
