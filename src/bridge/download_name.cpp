/*
 * Chooses a file name for a download and searches a folder for a path not yet in use.
 * download_name weighs its sources in order, and the caller then passes the result through
 * safe_name before giving it to find_free_path. That search splits the name once and rebuilds it
 * with each number. The functions work on text alone; only the caller's taken callback can tell
 * what exists.
 */
#include "bridge/download_name.hpp"

#include "platform/url/url.hpp"
#include "platform/url/utf8.hpp"

namespace morvellan {
namespace {

bool is_file_name(std::string_view name) { return !name.empty() && name != "." && name != ".."; }

// A path that ends in "/" gives an empty component, which is_file_name refuses.
std::string_view last_component(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string file_name(std::string_view path) {
  auto name = last_component(path);
  if (!is_file_name(name)) return {};
  return platform::url_impl::repair_utf8(name);
}

std::string clean_name(std::string_view name) {
  constexpr std::string_view edges = ". ";
  const auto first = name.find_first_not_of(edges);
  if (first == std::string_view::npos) return {};
  // Since first was found, a last kept character exists too. For "..a.b " they are at 2 and 4, so
  // three characters remain, "a.b", with the inner dot kept.
  return std::string(name.substr(first, name.find_last_not_of(edges) - first + 1));
}

std::string download_name(std::string_view suggested_path, std::string_view url) {
  if (auto name = clean_name(file_name(suggested_path)); !name.empty()) return name;
  if (auto parsed = platform::parse_url(url); parsed && !parsed->has_opaque_path()) {
    // The serialised path keeps the escapes as written; the query is not part of it.
    auto segment = last_component(parsed->pathname());
    // The dot is looked for before cleaning, so ".rapor" qualifies and becomes "rapor".
    if (is_file_name(segment) && segment.find('.') != std::string_view::npos)
      if (auto name = clean_name(segment); !name.empty()) return name;
  }
  return std::string(kDefaultDownloadName);
}

std::string safe_name(std::string_view name) {
  std::string result(name);
  for (char& c : result)
    if (c == '/' || c == '\\' || c == ':') c = '_';
  return result;
}

NameParts split_name(std::string_view name) {
  if (name.empty()) return {std::string(kDefaultDownloadName), std::nullopt};
  auto dot = name.rfind('.');
  // ".." needs its own test because its last dot is at index 1. "a.tar.gz" splits at the last dot
  // into "a.tar" and "gz", so its first numbered form is "a.tar (1).gz".
  if (name == ".." || dot == std::string_view::npos || dot == 0) return {std::string(name), std::nullopt};
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

std::string numbered_name(const NameParts& parts, std::string_view suffix) {
  std::string name = parts.body;
  name += " (";
  name += suffix;
  name += ')';
  // An extension that is present but empty still gets its dot back: "rapor." becomes "rapor (1).".
  if (parts.ext) {
    name += '.';
    name += *parts.ext;
  }
  return name;
}

std::string join_path(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

std::optional<std::string> find_free_path(std::string_view dir, std::string_view name,
                                          const PathTaken& taken) {
  auto first = join_path(dir, name);
  if (!taken(first)) return first;
  auto parts = split_name(name);
  for (unsigned n = 1; n <= kMaxNumber; ++n) {
    auto candidate = join_path(dir, numbered_name(parts, std::to_string(n)));
    if (!taken(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace morvellan
