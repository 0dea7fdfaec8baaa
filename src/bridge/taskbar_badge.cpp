/*
 * Holds the image in an optional, so switching off and a failed decode both come down to passing a
 * null pointer.
 */
#include "bridge/taskbar_badge.hpp"

#include "bridge/badge_image.hpp"
#include "platform/desktop/png.hpp"

namespace morvellan {

void set_taskbar_badge(platform::Window window, bool on) {
  std::optional<platform::Image> image;
  if (on) {
    if (auto decoded = platform::decode_png(badge_image)) image = std::move(*decoded);
  }
  (void)window.set_badge(image ? &*image : nullptr);
}

}  // namespace morvellan
