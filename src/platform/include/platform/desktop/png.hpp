// PNG decoder: image bytes to pixels the window shell can show.
#pragma once

#include <cstdint>
#include <span>

#include "platform/core/error.hpp"
#include "platform/core/image.hpp"

namespace morvellan::platform {

// Decodes one complete PNG image; anything else (another format, truncated or corrupt data) is
// an error.
Result<Image> decode_png(std::span<const std::uint8_t> png);

}  // namespace morvellan::platform
