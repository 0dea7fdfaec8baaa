// What every download name the client chooses must be, whatever a server or page sent: shared by
// the download-name and content-disposition fuzzers.
#pragma once

#include <string>
#include <string_view>

#include "bridge/download_name.hpp"
#include "fail.hpp"
#include "platform/url/utf8.hpp"
#include "platform/web/file_names.hpp"

namespace morvellan::fuzz {

// Controls and bidirectional marks, decoded from well-formed UTF-8 independently of the client.
inline bool has_hidden_control(std::string_view name) {
  for (std::size_t i = 0; i < name.size();) {
    const auto b = static_cast<unsigned char>(name[i]);
    char32_t c = b;
    std::size_t n = 1;
    if (b >= 0xf0) n = 4, c = b & 0x07;
    else if (b >= 0xe0) n = 3, c = b & 0x0f;
    else if (b >= 0xc0) n = 2, c = b & 0x1f;
    for (std::size_t k = 1; k < n && i + k < name.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(name[i + k]) & 0x3f);
    if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x61c || c == 0x200e || c == 0x200f ||
        (c >= 0x2028 && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069))
      return true;
    i += n;
  }
  return false;
}

// The name download_name gives: a plain, visible, non-hidden file name.
inline void check_download_name(std::string_view name, std::string_view input) {
  if (name.empty() || name == "." || name == "..") fail("no file name", input, name);
  if (!platform::url_impl::is_valid_utf8(name)) fail("a name that is not UTF-8", input, name);
  if (name.find('/') != std::string_view::npos) fail("a name with a slash", input, name);
  if (has_hidden_control(name)) fail("a control or bidirectional mark kept", input, name);
  for (char edge : {name.front(), name.back()})
    if (edge == '.' || edge == ' ') fail("a hidden name or one ending in a dot or blank", input, name);
}

// What safe_name and the fitting make of it, under `rules` in `dir`; every numbered name too.
inline void check_placed_names(std::string_view dir, const std::string& name, const platform::FileNameRules& rules,
                               std::string_view input) {
  const auto safe = safe_name(name, rules);
  for (char c : safe)
    if (c == '/' || c == '\\' || c == ':') fail("a separator or stream mark kept", input, safe);
  if (!rules.windows_names && safe.size() != name.size()) fail("Linux names changed beyond one for one", input, safe);
  if (rules.windows_names) {
    if (safe != platform::windows_safe_name(safe)) fail("a Windows name not settled in one pass", input, safe);
    if (platform::is_windows_device_name(safe)) fail("a device name", input, safe);
  }
  const auto parts = split_name(safe);
  for (std::string_view suffix : {"", "1", "999", "20250102-030405-0a0b0c0d"}) {
    const auto fitted = fitted_name(dir, parts, suffix, rules);
    if (!fitted) {
      // Only a folder too deep for any name leaves none: one code point and the mark always fit
      // in a short one.
      if (dir.size() < 16) fail("no name fits a short folder", input, safe);
      continue;
    }
    const auto& f = *fitted;
    if (!platform::name_fits(dir, f, rules)) fail("a fitted name that doesn't fit", input, f);
    if (!platform::url_impl::is_valid_utf8(f)) fail("a cut inside a character", input, f);
    if (f.empty() || f.front() != safe.front()) fail("a fitted name that lost its start", input, f);
    if (f.back() == '.' || f.back() == ' ') fail("a fitted name ending in a dot or blank", input, f);
    if (!suffix.empty() && f.find(" (" + std::string(suffix) + ")") == std::string::npos)
      fail("a numbered name without its number", input, f);
    if (rules.windows_names && platform::is_windows_device_name(f)) fail("a fitted device name", input, f);
    const auto whole = numbered_name(parts, suffix.empty() ? std::string_view() : suffix);
    if (suffix.empty() && platform::name_fits(dir, safe, rules) && f != safe)
      fail("a name that fits was changed", input, f);
    if (!suffix.empty() && platform::name_fits(dir, whole, rules) && f != whole)
      fail("a numbered name that fits was changed", input, f);
    // A short extension is kept beside any stem that fits.
    if (parts.ext && parts.ext->size() <= 16 && dir.size() < 16 && !f.ends_with("." + *parts.ext))
      fail("a short extension was lost", input, f);
  }
}

}  // namespace morvellan::fuzz
