// The product mark as the default icon of every window (_NET_WM_ICON), from embedded PNG images.
#pragma once

#include <cstdint>
#include <span>

#include "platform/core/error.hpp"
#include "platform/core/gobject.hpp"

typedef struct _GdkPixbuf GdkPixbuf;

namespace morvellan::platform {

class Shell;

// Decodes one PNG image held in memory.
Result<GRef<GdkPixbuf>> decode_png(std::span<const std::uint8_t> png);

// Sets the images (one per size) as the default icon of all windows; on the UI thread after the
// toolkit has started. An image that does not decode fails the whole call and sets nothing.
Result<> set_default_icon(std::span<const std::span<const std::uint8_t>> pngs);

// Sets the default icon once the shell has started. Without a usable image windows simply have no
// icon of their own, as the desktop shows for any program without one.
void install_default_icon(Shell& shell, std::span<const std::span<const std::uint8_t>> pngs);

}  // namespace morvellan::platform
