/*
 * Decodes PNGs into GTK's default window icon list, either at once or from a hook that runs when
 * the web context exists.
 */
#include "platform/desktop/product_icon.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

#include "platform/desktop/png.hpp"
#include "platform/shell/app.hpp"

namespace morvellan::platform {

Result<> set_default_icon(std::span<const std::span<const std::uint8_t>> pngs) {
  std::vector<GRef<GdkPixbuf>> images;
  for (auto png : pngs) {
    auto image = decode_png(png);
    // Returning before GTK is touched leaves the earlier default icons in place.
    if (!image) return std::unexpected(image.error());
    images.push_back(std::move(*image));
  }
  GList* list = nullptr;
  // Prepending from the back keeps the order of pngs.
  for (auto it = images.rbegin(); it != images.rend(); ++it) list = g_list_prepend(list, it->get());
  gtk_window_set_default_icon_list(list);  // takes its own references
  g_list_free(list);
  return {};
}

void install_default_icon(Shell& shell, std::span<const std::span<const std::uint8_t>> pngs) {
  // Captures only the span: the array and its bytes must last until the hook runs.
  shell.add_context_hook([pngs](App, WebKitWebContext*) { (void)set_default_icon(pngs); });
}

}  // namespace morvellan::platform
