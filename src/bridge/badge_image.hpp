// The taskbar badge image: the PNG bytes of the red dot with its white ring (32 x 32, RGBA).
#pragma once

#include <cstdint>
#include <span>

namespace morvellan {

extern const std::span<const std::uint8_t> badge_image;

}  // namespace morvellan
