/*
 * Picks a download's name and finds a path for it that nothing occupies, as two separate steps
 * that the caller joins. download_name tries its sources in order and passes each through the same
 * repair, control replacement and edge trimming. find_free_path expects a name already put through
 * safe_name, splits it once, and fits every candidate to the length rules before asking about it.
 * Nothing is kept between calls, and whether a path is occupied is learned only from the caller's
 * predicate.
 */
#include "bridge/download_name.hpp"

#include <vector>

#include "platform/url/url.hpp"
#include "platform/url/utf8.hpp"

namespace morvellan {
namespace {

bool is_file_name(std::string_view name) { return !name.empty() && name != "." && name != ".."; }

// A path that ends in "/" gives an empty component, which is_file_name then rejects.
std::string_view last_component(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The code point of the well-formed UTF-8 sequence of `n` bytes at `i`.
char32_t code_point(std::string_view s, std::size_t i, std::size_t n) {
  const auto byte = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k])); };
  switch (n) {
    case 1:
      return byte(0);
    case 2:
      return ((byte(0) & 0x1f) << 6) | (byte(1) & 0x3f);
    case 3:
      // For example e2 80 ae gives 0x2000 | 0 | 0x2e, which is U+202E.
      return ((byte(0) & 0x0f) << 12) | ((byte(1) & 0x3f) << 6) | (byte(2) & 0x3f);
    default:
      return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3f) << 12) | ((byte(2) & 0x3f) << 6) | (byte(3) & 0x3f);
  }
}

bool is_hidden_control(char32_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f ||
         c == 0x2028 || c == 0x2029 || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// Where each code point of `text` begins, and its end.
std::vector<std::size_t> code_point_starts(std::string_view text) {
  // Entry k is the byte length of the first k code points, so the list has one entry more than
  // there are code points: "aé" gives 0, 1, 3.
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size();) {
    starts.push_back(i);
    std::size_t bad_length = 0;
    const auto n = platform::url_impl::utf8_sequence_length(text, i, bad_length);
    // An ill-formed run counts as one unit; the loop moves on only because bad_length is then at
    // least 1.
    i += n == 0 ? bad_length : n;
  }
  starts.push_back(text.size());
  return starts;
}

std::string_view without_trailing_dots_and_blanks(std::string_view text) {
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.remove_suffix(1);
  return text;
}

// The longest cut of `whole` (at a code point boundary, at least one code point, nothing left to
// remove at its end) for which `compose(cut)` fits; nothing when none does.
template <typename Compose>
std::optional<std::string> longest_fitting_cut(std::string_view whole, std::string_view dir,
                                               const platform::FileNameRules& rules, const Compose& compose) {
  const auto starts = code_point_starts(whole);
  // Fitting shrinks with the length: the longest count of code points that fits, by halves.
  std::size_t low = 0, high = starts.size() - 1;
  while (low < high) {
    // Rounded up so that the range always shrinks: with low 3 and high 4, rounding down would test
    // 3 again and never end.
    const auto mid = (low + high + 1) / 2;
    if (platform::name_fits(dir, compose(whole.substr(0, starts[mid])), rules))
      low = mid;
    else
      high = mid - 1;
  }
  // The search tested untrimmed cuts, so the trimmed name is checked anew here, stepping down one
  // code point at a time. Count 0 is never tried, which keeps at least one code point.
  for (auto count = low; count > 0; --count) {
    const auto cut = without_trailing_dots_and_blanks(whole.substr(0, starts[count]));
    // Every shorter cut would also be only dots and blanks, so going on can't help.
    if (cut.empty()) return std::nullopt;
    auto name = compose(cut);
    // Cutting can create a device name, as when "console" is cut to "con"; the next shorter cut is
    // tried then.
    if (rules.windows_names && platform::is_windows_device_name(name)) continue;
    if (platform::name_fits(dir, name, rules)) return name;
  }
  return std::nullopt;
}

}  // namespace

std::string visible_name(std::string_view name) {
  std::string result;
  result.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    std::size_t bad_length = 0;
    const auto n = platform::url_impl::utf8_sequence_length(name, i, bad_length);
    const auto length = n == 0 ? bad_length : n;
    // The test of n comes first because code_point treats any length other than 1 to 3 as four
    // bytes and could read past the end. Ill-formed bytes are copied unchanged.
    if (n != 0 && is_hidden_control(code_point(name, i, n)))
      result += '_';
    else
      result.append(name.substr(i, length));
    i += length;
  }
  return result;
}

std::string file_name(std::string_view path) {
  auto name = last_component(path);
  if (!is_file_name(name)) return {};
  // The repair gives visible_name the well-formed text it requires.
  return platform::url_impl::repair_utf8(name);
}

std::string clean_name(std::string_view name) {
  constexpr std::string_view edges = ". ";
  const auto first = name.find_first_not_of(edges);
  if (first == std::string_view::npos) return {};
  // A kept character exists here, so the second search can't fail. For ".bash_profile." the first
  // is at 1 and the last at 12, giving 12 characters.
  return std::string(name.substr(first, name.find_last_not_of(edges) - first + 1));
}

std::string download_name(std::string_view suggested_path, std::string_view url) {
  // Controls are replaced before trimming, so one at an edge stays as "_" and a name made only of
  // controls still counts as a name.
  if (auto name = clean_name(visible_name(file_name(suggested_path))); !name.empty()) return name;
  if (auto parsed = platform::parse_url(url); parsed && !parsed->has_opaque_path()) {
    // The serialised path keeps the escapes as written; the query is not part of it.
    auto segment = last_component(parsed->pathname());
    // Without a dot the segment is passed over: "/files/export" leads to the default name,
    // "/files/rapor.pdf" to "rapor.pdf".
    if (is_file_name(segment) && segment.find('.') != std::string_view::npos)
      if (auto name = clean_name(visible_name(platform::url_impl::repair_utf8(segment))); !name.empty())
        return name;
  }
  return std::string(kDefaultDownloadName);
}

std::string safe_name(std::string_view name, const platform::FileNameRules& rules) {
  std::string result(name);
  for (char& c : result)
    if (c == '/' || c == '\\' || c == ':') c = '_';
  if (rules.windows_names) result = platform::windows_safe_name(result);
  return result;
}

NameParts split_name(std::string_view name) {
  if (name.empty()) return {std::string(kDefaultDownloadName), std::nullopt};
  auto dot = name.rfind('.');
  // ".." needs its own test, since its last dot is at 1 and it would split into "." and an empty
  // extension. "a.tar.gz" splits into "a.tar" and "gz".
  if (name == ".." || dot == std::string_view::npos || dot == 0) return {std::string(name), std::nullopt};
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

// The brackets are added even for an empty suffix, unlike in fitted_name.
std::string numbered_name(const NameParts& parts, std::string_view suffix) {
  std::string name = parts.body;
  name += " (";
  name += suffix;
  name += ')';
  if (parts.ext) {
    name += '.';
    name += *parts.ext;
  }
  return name;
}

std::optional<std::string> fitted_name(std::string_view dir, const NameParts& parts, std::string_view suffix,
                                       const platform::FileNameRules& rules) {
  const auto with_suffix = [&](std::string_view stem) {
    std::string name(stem);
    if (!suffix.empty()) name.append(" (").append(suffix).append(")");
    return name;
  };
  const auto whole = [&](std::string_view stem) {
    auto name = with_suffix(stem);
    if (parts.ext) name.append(".").append(*parts.ext);
    return name;
  };
  // A name that fits is returned as it is, without the trimming that cuts get.
  if (auto name = whole(parts.body); platform::name_fits(dir, name, rules)) return name;
  if (auto name = longest_fitting_cut(parts.body, dir, rules, whole)) return name;
  // An "extension" too long to keep beside a stem is no extension: the name is cut as one.
  std::string joined = parts.body;
  if (parts.ext) joined.append(".").append(*parts.ext);
  // The suffix now follows the cut text and is never cut itself: "stem.longext" with suffix 2 may
  // become "stem.lon (2)".
  return longest_fitting_cut(joined, dir, rules, with_suffix);
}

std::string join_path(std::string_view dir, std::string_view name) {
  std::string path(dir);
  // "/a" and "/a/" give the same result; an empty folder gives a path from the root.
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

std::optional<std::string> find_free_path(std::string_view dir, std::string_view name,
                                          const PathTaken& taken, const platform::FileNameRules& rules) {
  // Every candidate starts from these full parts, not from the first fitted name, because " (10)"
  // leaves the stem less room than " (9)".
  const auto parts = split_name(name);
  auto first_name = fitted_name(dir, parts, "", rules);
  if (!first_name) return std::nullopt;
  auto first = join_path(dir, *first_name);
  if (!taken(first)) return first;
  for (unsigned n = 1; n <= kMaxNumber; ++n) {
    auto numbered = fitted_name(dir, parts, std::to_string(n), rules);
    // Later numbers are at least as long, so the search stops; the caller can't tell this from all
    // numbers being taken.
    if (!numbered) return std::nullopt;
    auto candidate = join_path(dir, *numbered);
    if (!taken(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace morvellan
