/*
 * Decodes PNGs into pixbufs and sets them as GTK's default window icons, all or none, from a hook
 * that runs once the web context exists.
 */
#include "platform/desktop/product_icon.hpp"

#include <gtk/gtk.h>

#include <vector>

#include "gtk/core/pixbuf.hpp"
#include "gtk/shell/shell_gtk.hpp"
#include "platform/core/ui_thread.hpp"
#include "platform/desktop/png.hpp"

namespace morvellan::platform {

Result<> set_default_icon(std::span<const std::span<const std::uint8_t>> pngs) {
  assert_ui_thread();
  std::vector<GRef<GdkPixbuf>> images;
  for (auto png : pngs) {
    auto image = decode_png(png);
    if (!image) return std::unexpected(image.error());
    auto pixbuf = pixbuf_from_image(*image);
    if (!pixbuf) return error("simge oluşturulamadı");
    images.push_back(std::move(pixbuf));
  }
  Handle<GList, g_list_free> list;
  // Prepending from the back keeps the PNGs' order; the list owns only its nodes, while images
  // holds the pixbufs.
  for (auto it = images.rbegin(); it != images.rend(); ++it)
    list.reset(g_list_prepend(list.release(), it->get()));
  gtk_window_set_default_icon_list(list.get());  // takes its own references
  return {};
}

void install_default_icon(Shell& shell, std::span<const std::span<const std::uint8_t>> pngs) {
  // Captures only the span, so the PNG bytes must live until the hook runs.
  add_context_hook(shell, [pngs](const App&, WebKitWebContext*) { (void)set_default_icon(pngs); });
}

}  // namespace morvellan::platform
