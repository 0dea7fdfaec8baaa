// UTF-8 checks for the URL parser: well-formedness and repair with U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morvellan::platform::adres_ic {

// Length of the well-formed UTF-8 sequence at `i`, or 0 with `bozuk` set to the length of its
// maximal ill-formed subpart (the bytes one U+FFFD replaces, as the Encoding Standard's decoder does).
inline std::size_t utf8_dizisi(std::string_view s, std::size_t i, std::size_t& bozuk) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return 1;
  std::size_t gerekli = 0;
  unsigned char alt = 0x80, ust = 0xbf;
  if (b >= 0xc2 && b <= 0xdf) {
    gerekli = 1;
  } else if (b >= 0xe0 && b <= 0xef) {
    gerekli = 2;
    if (b == 0xe0) alt = 0xa0;
    if (b == 0xed) ust = 0x9f;
  } else if (b >= 0xf0 && b <= 0xf4) {
    gerekli = 3;
    if (b == 0xf0) alt = 0x90;
    if (b == 0xf4) ust = 0x8f;
  } else {
    bozuk = 1;
    return 0;
  }
  for (std::size_t k = 1; k <= gerekli; ++k) {
    if (i + k >= s.size()) {
      bozuk = k;
      return 0;
    }
    const auto d = static_cast<unsigned char>(s[i + k]);
    if (d < alt || d > ust) {
      bozuk = k;
      return 0;
    }
    alt = 0x80;
    ust = 0xbf;
  }
  return gerekli + 1;
}

inline bool utf8_gecerli(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    std::size_t bozuk = 0;
    const std::size_t n = utf8_dizisi(s, i, bozuk);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Replaces every ill-formed subpart with U+FFFD.
inline std::string utf8_onar(std::string_view s) {
  std::string cikti;
  cikti.reserve(s.size() + 8);
  for (std::size_t i = 0; i < s.size();) {
    std::size_t bozuk = 0;
    const std::size_t n = utf8_dizisi(s, i, bozuk);
    if (n == 0) {
      cikti += "\xEF\xBF\xBD";
      i += bozuk;
    } else {
      cikti.append(s, i, n);
      i += n;
    }
  }
  return cikti;
}

}  // namespace morvellan::platform::adres_ic
