// Fuzz target for download naming: the input is the engine's proposed destination and the
// download's address (split at the first newline), after a byte that picks the file system's
// rules and the depth of the folder. No crash or sanitizer report; the chosen name is a plain,
// visible file name (no control or bidirectional mark, not hidden, no separator); made safe it
// keeps no separator or stream mark, and on Windows no device name; every fitted and numbered form
// fits the folder, is cut at a character boundary, keeps its start, its number and a short
// extension, and a name that fits is left as it is.
#include <cstdint>
#include <string>
#include <string_view>

#include "name_checks.hpp"

using namespace morvellan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto choice = static_cast<unsigned char>(input[0]);
  const auto rest = input.substr(1);
  const auto newline = rest.find('\n');
  const auto proposed = rest.substr(0, newline);
  const auto url = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);

  const auto name = download_name(proposed, url);
  fuzz::check_download_name(name, input);
  if (name != visible_name(name)) fuzz::fail("visible_name is not settled in one pass", input, name);

  const bool windows = choice & 1;
  const auto rules = windows ? platform::kWindowsFileNames : platform::kPosixFileNames;
  // A short folder, or one deep enough that the path limit decides.
  const std::string dir = (windows ? "C:\\" : "/") + std::string((choice >> 1) * 2, 'k');
  fuzz::check_placed_names(dir, name, rules, input);
  return 0;
}
