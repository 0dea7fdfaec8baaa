// UTF-8 (the program's strings) to and from UTF-16 (Windows' own), the only two encodings the
// backend speaks. Invalid input becomes U+FFFD rather than an error: these are names and texts,
// never data that must round-trip byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace morvellan::platform {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace morvellan::platform
