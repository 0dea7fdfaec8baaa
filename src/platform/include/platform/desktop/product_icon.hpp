// The product mark as the default icon of every window, from embedded PNG images.
#pragma once

#include <cstdint>
#include <span>

#include "platform/core/error.hpp"

namespace morvellan::platform {

class Shell;

// Sets the images (one per size) as the default icon of all windows; on the UI thread after the
// toolkit has started. An image that does not decode fails the whole call and sets nothing.
Result<> set_default_icon(std::span<const std::span<const std::uint8_t>> pngs);

// Sets the default icon once the shell has started. Without a usable image windows simply have no
// icon of their own, as the desktop shows for any program without one.
void install_default_icon(Shell& shell, std::span<const std::span<const std::uint8_t>> pngs);

}  // namespace morvellan::platform
