// Cutting a text to a number of characters, counted as Unicode scalar values.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morvellan {

// The first `limit` characters of UTF-8 text; a shorter text whole. Characters are code points,
// not bytes and not UTF-16 units; joined or combining sequences may be cut inside.
std::string first_chars(std::string_view text, std::size_t limit);

}  // namespace morvellan
