/*
 * Turns the text of an install list into a set of relative paths, and outside Windows also reads
 * that text from its place in an install tree. Parsing demands the exact header line, then takes
 * one path per line and checks its bytes and its parts. The first bad line fails the whole list
 * and its number goes into the message, so callers get a complete list or none.
 */
#include "platform/update/install_manifest.hpp"
#include "platform/core/system_error_text.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <system_error>

namespace morvellan::platform {
namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view s) {
  // Example: C3 A9 has length 2; the lead byte gives 3, and (3 << 6) | 0x29 is 0xE9, at least
  // 0x80, so it passes. The overlong C0 AF decodes to 0x2F, below 0x80, and is refused.
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t length = c < 0x80             ? 1
                         : (c & 0xE0) == 0xC0 ? 2
                         : (c & 0xF0) == 0xE0 ? 3
                         : (c & 0xF8) == 0xF0 ? 4
                                              : 0;
    // Length 0 means a byte that can't start a character, such as a stray continuation byte. The
    // second test refuses a sequence cut off by the end of the text, which also keeps the loop
    // below in range.
    if (length == 0 || i + length > s.size()) return false;
    char32_t code = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(s[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Indexed by sequence length: the lowest code that needs that many bytes. Index 0 is never
    // used, as that length has already returned.
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// Nothing when the entry is fine, else why not.
const char* entry_problem(std::string_view entry) {
  if (entry.empty()) return "boş satır";
  for (char c : entry) {
    if (c == '\0') return "NUL karakteri";
    // The cast matters where char is signed: without it, bytes from 0x80 up would be negative and
    // every non-ASCII name would be refused here.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "denetim karakteri";
  }
  if (!valid_utf8(entry)) return "geçersiz UTF-8";
  if (entry.starts_with('/')) return "mutlak yol";
  // A trailing slash leaves an empty last part, so a folder is listed as "share", and "share/" is
  // refused. Refusing "." and ".." as well leaves one spelling per path, which exact lookups
  // depend on.
  std::size_t start = 0;
  while (true) {
    auto slash = entry.find('/', start);
    auto part = entry.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty()) return "boş yol parçası";
    if (part == "..") return "\"..\" parçası";
    if (part == ".") return "\".\" parçası";
    if (slash == std::string_view::npos) return nullptr;
    start = slash + 1;
  }
}

}  // namespace

Result<InstallManifest> parse_install_manifest(std::string_view text) {
  if (text.size() > max_install_manifest_size) return error("kurulum listesi çok büyük");
  // One line break after the last line is the usual ending, not an empty line.
  if (text.ends_with('\n')) text.remove_suffix(1);
  auto newline = text.find('\n');
  if (text.substr(0, newline) != install_manifest_header)
    return error("kurulum listesinin ilk satırı \"" + std::string(install_manifest_header) + "\" değil");
  InstallManifest manifest;
  // A list holding just the header is valid and empty.
  if (newline == std::string_view::npos) return manifest;
  text.remove_prefix(newline + 1);
  for (std::size_t line = 2;; ++line) {
    newline = text.find('\n');
    auto entry = text.substr(0, newline);
    if (const char* problem = entry_problem(entry))
      return error("kurulum listesinin " + std::to_string(line) + ". satırı geçersiz: " + problem);
    if (!manifest.entries.emplace(entry).second)
      return error("kurulum listesinin " + std::to_string(line) + ". satırı geçersiz: aynı yol ikinci kez");
    if (newline == std::string_view::npos) break;
    text.remove_prefix(newline + 1);
  }
  return manifest;
}

// The Windows backend reads the file itself (win32/update/install_tree.cpp).
#ifndef _WIN32
Result<InstallManifest> read_install_manifest(const std::filesystem::path& root) {
  const auto path = root / install_manifest_path;
  // O_NOFOLLOW: the list is a file of the tree, never a link out of it.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    int code = errno;
    if (code == ENOENT) return error("kurulum listesi yok (" + path.string() + ")");
    return error("kurulum listesi okunamadı (" + path.string() + "): " + system_error_text(code));
  }
  std::string text;
  char buffer[65536];
  ssize_t n;
  // Reading stops once the text passes the limit, so a huge file costs at most one buffer more
  // than that; the parser then refuses it by size.
  while ((n = read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > max_install_manifest_size) break;
  }
  // Saved before close, which may change errno.
  int code = errno;
  close(fd);
  if (n < 0)
    return error("kurulum listesi okunamadı (" + path.string() + "): " + system_error_text(code));
  return parse_install_manifest(text);
}
#endif

}  // namespace morvellan::platform
