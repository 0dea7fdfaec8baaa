#include "bridge/truncate.hpp"

namespace morvellan {

std::string first_chars(std::string_view text, std::size_t limit) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Every byte that is not a continuation byte starts a character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && count++ == limit)
      return std::string(text.substr(0, i));
  }
  return std::string(text);
}

}  // namespace morvellan
