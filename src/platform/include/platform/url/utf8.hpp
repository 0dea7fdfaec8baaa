// UTF-8 checks for the URL parser: well-formedness and repair with U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morvellan::platform::url_impl {

// Length of the well-formed UTF-8 sequence at `i`, or 0 with `bad_length` set to the length of its
// maximal ill-formed subpart (the bytes one U+FFFD replaces, as the Encoding Standard's decoder does).
inline std::size_t utf8_sequence_length(std::string_view s, std::size_t i, std::size_t& bad_length) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return 1;
  std::size_t needed = 0;
  unsigned char lower = 0x80, upper = 0xbf;
  if (b >= 0xc2 && b <= 0xdf) {
    needed = 1;
  } else if (b >= 0xe0 && b <= 0xef) {
    needed = 2;
    if (b == 0xe0) lower = 0xa0;
    if (b == 0xed) upper = 0x9f;
  } else if (b >= 0xf0 && b <= 0xf4) {
    needed = 3;
    if (b == 0xf0) lower = 0x90;
    if (b == 0xf4) upper = 0x8f;
  } else {
    bad_length = 1;
    return 0;
  }
  for (std::size_t k = 1; k <= needed; ++k) {
    if (i + k >= s.size()) {
      bad_length = k;
      return 0;
    }
    const auto next = static_cast<unsigned char>(s[i + k]);
    if (next < lower || next > upper) {
      bad_length = k;
      return 0;
    }
    lower = 0x80;
    upper = 0xbf;
  }
  return needed + 1;
}

inline bool is_valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    std::size_t bad_length = 0;
    const std::size_t n = utf8_sequence_length(s, i, bad_length);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Replaces every ill-formed subpart with U+FFFD.
inline std::string repair_utf8(std::string_view s) {
  std::string output;
  output.reserve(s.size() + 8);
  for (std::size_t i = 0; i < s.size();) {
    std::size_t bad_length = 0;
    const std::size_t n = utf8_sequence_length(s, i, bad_length);
    if (n == 0) {
      output += "\xEF\xBF\xBD";
      i += bad_length;
    } else {
      output.append(s, i, n);
      i += n;
    }
  }
  return output;
}

}  // namespace morvellan::platform::url_impl
