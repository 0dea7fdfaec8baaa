// Files built into the program: the pages served under the local asset host and the product mark.
#pragma once

#include <cstdint>
#include <span>

#include "platform/web/assets.hpp"

namespace morvellan {

// The pages of the front-end folder, Brotli-compressed at build time ("/index.html").
std::span<const platform::Asset> embedded_pages();

// The product mark as PNG images of 32, 128 and 256 pixels, for the default window icon.
std::span<const std::span<const std::uint8_t>> embedded_icons();

}  // namespace morvellan
