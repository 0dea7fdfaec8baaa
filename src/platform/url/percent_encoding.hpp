// Percent-encode sets of the URL Standard and the byte helpers the parser shares.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/ascii.hpp"

namespace morvellan::platform::url_impl {

// Each set includes the ones before it; the bits say which sets an ASCII byte belongs to.
enum PercentEncodeSet : std::uint8_t {
  c0_control_set = 1 << 0,
  fragment_set = 1 << 1,
  query_set = 1 << 2,
  special_query_set = 1 << 3,
  path_set = 1 << 4,
  userinfo_set = 1 << 5,
};

inline constexpr std::array<std::uint8_t, 128> set_table = [] {
  std::array<std::uint8_t, 128> t{};
  auto add = [&](std::uint8_t encode_set, std::string_view bytes) {
    for (char b : bytes) t[static_cast<unsigned char>(b)] |= encode_set;
  };
  for (int i = 0; i < 0x20; ++i) t[i] |= c0_control_set;
  t[0x7f] |= c0_control_set;
  // Each set is the previous one plus these bytes.
  constexpr std::string_view fragment_extra = " \"<>`";
  constexpr std::string_view query_extra = " \"#<>";
  constexpr std::string_view path_extra = "?^`{}";
  constexpr std::string_view userinfo_extra = "/:;=@[\\]|";
  for (int i = 0; i < 128; ++i) {
    if (t[i] & c0_control_set) t[i] |= fragment_set | query_set | special_query_set | path_set | userinfo_set;
  }
  add(fragment_set, fragment_extra);
  add(query_set | special_query_set | path_set | userinfo_set, query_extra);
  add(special_query_set, "'");
  add(path_set | userinfo_set, path_extra);
  add(userinfo_set, userinfo_extra);
  return t;
}();

inline bool in_set(unsigned char byte, PercentEncodeSet encode_set) {
  return byte >= 0x80 || (set_table[byte] & encode_set) != 0;
}

inline constexpr char upper_hex_digits[] = "0123456789ABCDEF";

inline void percent_encode(std::string& output, unsigned char byte, PercentEncodeSet encode_set) {
  if (in_set(byte, encode_set)) {
    const char encoded[3] = {'%', upper_hex_digits[byte >> 4], upper_hex_digits[byte & 0xf]};
    output.append(encoded, 3);
  } else {
    output.push_back(static_cast<char>(byte));
  }
}

inline void percent_encode(std::string& output, std::string_view input, PercentEncodeSet encode_set) {
  for (char b : input) percent_encode(output, static_cast<unsigned char>(b), encode_set);
}

// Percent-decoding of bytes: "%" and two hex digits become one byte, everything else stays.
inline std::string percent_decode(std::string_view input) {
  std::string output;
  output.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '%' && i + 2 < input.size() && is_ascii_hex_digit(input[i + 1]) &&
        is_ascii_hex_digit(input[i + 2])) {
      output.push_back(static_cast<char>(hex_digit_value(input[i + 1]) * 16 + hex_digit_value(input[i + 2])));
      i += 2;
    } else {
      output.push_back(input[i]);
    }
  }
  return output;
}

}  // namespace morvellan::platform::url_impl
