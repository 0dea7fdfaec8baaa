#include "win32/update/redirect.hpp"

#include <vector>

#include "platform/core/ascii.hpp"

namespace morvellan::platform {
namespace {

// The length of a leading "scheme:", 0 when there is none.
std::size_t scheme_length(std::string_view s) {
  if (s.empty() || !is_ascii_alpha(s[0])) return 0;
  for (std::size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == ':') return i + 1;
    if (!is_ascii_alnum(c) && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

std::string_view without_fragment(std::string_view s) { return s.substr(0, s.find('#')); }

std::string remove_dot_segments(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 1;  // path begins with '/'
  for (;;) {
    std::size_t end = path.find('/', start);
    std::string_view segment = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    const bool last = end == std::string_view::npos;
    if (segment == "..") {
      if (!out.empty()) out.pop_back();
      if (last) out.emplace_back();
    } else if (segment == ".") {
      if (last) out.emplace_back();
    } else {
      out.push_back(segment);
    }
    if (last) break;
    start = end + 1;
  }
  std::string result;
  for (auto segment : out) {
    result += '/';
    result += segment;
  }
  return result.empty() ? "/" : result;
}

}  // namespace

std::optional<std::string> resolve_redirect(std::string_view base, std::string_view location) {
  if (scheme_length(location) != 0) return std::string(location);

  base = without_fragment(base);
  const std::size_t scheme = scheme_length(base);
  if (scheme == 0 || base.substr(scheme, 2) != "//") return std::nullopt;
  const std::size_t authority_end = base.find_first_of("/?", scheme + 2);
  const std::string_view origin = base.substr(0, authority_end);
  std::string_view path_and_query =
      authority_end == std::string_view::npos ? std::string_view("/") : base.substr(authority_end);
  const std::string_view path = path_and_query.substr(0, path_and_query.find('?'));

  std::string_view reference = location;
  std::string_view fragment;
  if (auto hash = reference.find('#'); hash != std::string_view::npos) {
    fragment = reference.substr(hash);
    reference = reference.substr(0, hash);
  }
  std::string resolved;
  if (reference.starts_with("//")) {
    resolved = std::string(base.substr(0, scheme)) + std::string(reference);
  } else if (reference.empty()) {
    resolved = std::string(base);
  } else if (reference.starts_with('?')) {
    resolved = std::string(origin) + std::string(path.empty() ? "/" : path) + std::string(reference);
  } else {
    std::string_view query;
    std::string_view reference_path = reference;
    if (auto q = reference.find('?'); q != std::string_view::npos) {
      query = reference.substr(q);
      reference_path = reference.substr(0, q);
    }
    std::string merged;
    if (reference_path.starts_with('/')) {
      merged = reference_path;
    } else {
      const std::string_view dir = path.empty() ? std::string_view("/") : path.substr(0, path.rfind('/') + 1);
      merged = std::string(dir) + std::string(reference_path);
    }
    resolved = std::string(origin) + remove_dot_segments(merged) + std::string(query);
  }
  return resolved + std::string(fragment);
}

}  // namespace morvellan::platform
