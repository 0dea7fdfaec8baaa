/*
 * Measures file names against byte and UTF-16 limits, and rewrites names that Windows would refuse
 * or misread. Lengths come from one scan of the UTF-8 text, while the rewriting works byte by byte
 * and leaves non-ASCII bytes alone. windows_safe_name checks no length and may put a character in
 * front, so name_fits must be given its result, not its input.
 */
#include "platform/web/file_names.hpp"

#include <array>

#include "platform/url/utf8.hpp"

namespace morvellan::platform {
namespace {

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equals_ascii_upper(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (ascii_upper(text[i]) != upper[i]) return false;
  return true;
}

bool is_forbidden_on_windows(unsigned char c) {
  constexpr std::string_view forbidden = "<>:\"/\\|?*";
  return c < 0x20 || forbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::size_t utf16_length(std::string_view utf8) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t bad_length = 0;
    const auto n = url_impl::utf8_sequence_length(utf8, i, bad_length);
    // A malformed stretch counts as one unit, and the scan resumes bad_length bytes further on.
    if (n == 0) {
      units += 1;
      i += bad_length;
    } else {
      // Four-byte sequences lie above U+FFFF and need a surrogate pair: "a" plus one emoji is five
      // bytes but three units.
      units += n == 4 ? 2 : 1;
      i += n;
    }
  }
  return units;
}

bool name_fits(std::string_view dir, std::string_view name, const FileNameRules& rules) {
  if (name.size() > rules.max_name_bytes) return false;
  // Only measured where a limit counts them: a name is short, a path may not be.
  const bool counts_utf16 = rules.max_name_utf16 != kNoLimit || rules.max_path_utf16 != kNoLimit;
  const auto name_units = counts_utf16 ? utf16_length(name) : 0;
  if (name_units > rules.max_name_utf16) return false;
  // The folder, one separator, the name.
  if (rules.max_path_bytes != kNoLimit && dir.size() + 1 + name.size() > rules.max_path_bytes) return false;
  if (rules.max_path_utf16 != kNoLimit && utf16_length(dir) + 1 + name_units > rules.max_path_utf16)
    return false;
  return true;
}

bool is_windows_device_name(std::string_view name) {
  // An extension doesn't free a reserved name: "nul .tar.gz" is cut to "nul ", then trimmed to
  // "nul", which matches.
  auto base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (equals_ascii_upper(base, device)) return true;
  if (base.size() < 4) return false;
  const auto head = base.substr(0, 3);
  if (!equals_ascii_upper(head, "COM") && !equals_ascii_upper(head, "LPT")) return false;
  const auto tail = base.substr(3);
  if (tail.size() == 1 && tail[0] >= '0' && tail[0] <= '9') return true;
  // Superscript one, two and three (U+00B9, U+00B2, U+00B3), which Windows reads as digits here.
  return tail == "\u00B9" || tail == "\u00B2" || tail == "\u00B3";
}

std::string windows_safe_name(std::string_view name) {
  std::string safe(name);
  for (char& c : safe)
    if (is_forbidden_on_windows(static_cast<unsigned char>(c))) c = '_';
  while (!safe.empty() && (safe.back() == '.' || safe.back() == ' ')) safe.pop_back();
  if (safe.empty()) return "_";
  // Tested last, on the final text: "con. " has been trimmed to "con" and becomes "_con", while
  // "con?" is already "con_" and stays.
  if (is_windows_device_name(safe)) safe.insert(0, 1, '_');
  return safe;
}

}  // namespace morvellan::platform
