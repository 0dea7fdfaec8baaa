// ASCII-only character classes and case folding, the same under every locale.
#pragma once

// The C library's tolower/isalpha follow the locale: under a Turkish one tolower('I') is not
// 'i'. Schemes, hosts, key names and the like are ASCII by definition, so they fold here.
//
// The character functions take any integer type without narrowing it: a keyval or a code point
// above 0x7f (or a negative `char`, or -1 for end of input) is never a letter and folds to itself.

#include <concepts>
#include <string>
#include <string_view>

namespace morvellan::platform {

template <std::integral C>
constexpr bool is_ascii_upper(C c) {
  return c >= C('A') && c <= C('Z');
}
template <std::integral C>
constexpr bool is_ascii_lower(C c) {
  return c >= C('a') && c <= C('z');
}
template <std::integral C>
constexpr bool is_ascii_alpha(C c) {
  return is_ascii_upper(c) || is_ascii_lower(c);
}
template <std::integral C>
constexpr bool is_ascii_digit(C c) {
  return c >= C('0') && c <= C('9');
}
template <std::integral C>
constexpr bool is_ascii_alnum(C c) {
  return is_ascii_alpha(c) || is_ascii_digit(c);
}
template <std::integral C>
constexpr bool is_ascii_hex_digit(C c) {
  return is_ascii_digit(c) || (c >= C('a') && c <= C('f')) || (c >= C('A') && c <= C('F'));
}

template <std::integral C>
constexpr C ascii_lower(C c) {
  return is_ascii_upper(c) ? static_cast<C>(c + ('a' - 'A')) : c;
}
template <std::integral C>
constexpr C ascii_upper(C c) {
  return is_ascii_lower(c) ? static_cast<C>(c - ('a' - 'A')) : c;
}

// The value of a hex digit (either case), -1 for anything else.
template <std::integral C>
constexpr int hex_digit_value(C c) {
  if (is_ascii_digit(c)) return static_cast<int>(c - C('0'));
  if (is_ascii_hex_digit(c)) return static_cast<int>(ascii_lower(c) - C('a')) + 10;
  return -1;
}

inline std::string ascii_lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

constexpr bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

}  // namespace morvellan::platform
