// Download names: which name a download gets and the first free path for it in a folder.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace morvellan {

// The name when nothing better is found, and the stem of a name that has none.
inline constexpr std::string_view kDefaultDownloadName = "indirme";
inline constexpr unsigned kMaxNumber = 999;

// The name before it is made safe: the file name of the proposed destination (ill-formed UTF-8
// becomes U+FFFD); else the last segment of the address's path as written, when it holds a dot;
// else "indirme". Each is cleaned (clean_name) first; "", "." and ".." name no file, and a name
// that cleaning empties counts as none either, so the next source is taken.
std::string download_name(std::string_view suggested_path, std::string_view url);

// A name that is neither hidden nor special: without dots and blanks at either end. A server
// can name a download ".bash_profile" or "." (which the web view hands over as no name at all,
// so the address's own ".bash_profile" would be taken); a file that starts with a dot is hidden
// and may be read by the shell at the next login. Empty when nothing else is left.
std::string clean_name(std::string_view name);

// Each "/", "\" and ":" becomes "_", one for one; nothing else changes.
std::string safe_name(std::string_view name);

// Stem and extension: the extension is what follows the last dot, unless there is no dot or the
// only dot is the first character. An extension may be empty ("rapor." has one).
struct NameParts {
  std::string body;
  std::optional<std::string> ext;  // without its dot
};
NameParts split_name(std::string_view name);

// "stem (suffix).ext": the numbered name when `suffix` is a number.
std::string numbered_name(const NameParts& parts, std::string_view suffix);

// The file name (last component) of a path, as text; empty when the path names no file.
std::string file_name(std::string_view path);

// `dir` + "/" + `name`.
std::string join_path(std::string_view dir, std::string_view name);

// Whether anything is at a path; asked once per candidate.
using PathTaken = std::function<bool(const std::string& path)>;

// The folder joined with `name` when nothing is there, else the first free numbered name from 1 to
// 999; nothing when all of them are taken. `name` must already be safe. Asks `taken` one path at
// a time, in that order, at most 1000 times.
std::optional<std::string> find_free_path(std::string_view dir, std::string_view name,
                                          const PathTaken& taken);

}  // namespace morvellan
