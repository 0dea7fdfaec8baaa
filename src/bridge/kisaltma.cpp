#include "bridge/kisaltma.hpp"

namespace morvellan {

std::string ilk_karakterler(std::string_view metin, std::size_t en_cok) {
  std::size_t sayi = 0;
  for (std::size_t i = 0; i < metin.size(); ++i) {
    // Every byte that is not a continuation byte starts a character.
    if ((static_cast<unsigned char>(metin[i]) & 0xC0) != 0x80 && sayi++ == en_cok)
      return std::string(metin.substr(0, i));
  }
  return std::string(metin);
}

}  // namespace morvellan
