// A decoded picture in memory: what the PNG decoder gives and the window shell shows.
#pragma once

#include <cstdint>
#include <vector>

namespace morvellan::platform {

// Straight (not premultiplied) RGBA, 8 bits a channel, rows top to bottom without padding.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

}  // namespace morvellan::platform
