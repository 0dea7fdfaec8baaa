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
// else "indirme". "", "." and ".." name no file and count as no name.
std::string download_name(std::string_view suggested_path, std::string_view url);

// Each "/", "\" and ":" becomes "_", one for one; nothing else changes.
std::string safe_name(std::string_view name);

// Stem and extension: the extension is what follows the last dot, unless there is no dot or the
// only dot is the first character. An extension may be empty ("rapor." has one).
struct NameParts {
  std::string body;
  std::optional<std::string> ext;  // without its dot
};
NameParts split_name(std::string_view name);

// "stem (ek).ext": the numbered name when `ek` is a number.
std::string numbered_name(const NameParts& parts, std::string_view suffix);

// The file name (last component) of a path, as text; empty when the path names no file.
std::string file_name(std::string_view path);

// `klasor` + "/" + `ad`.
std::string join_path(std::string_view dir, std::string_view name);

// Whether anything is at a path; asked once per candidate.
using PathTaken = std::function<bool(const std::string& path)>;

// The folder joined with `ad` when nothing is there, else the first free numbered name from 1 to
// 999; nothing when all of them are taken. `ad` must already be safe. Asks `dolu_mu` one path at
// a time, in that order, at most 1000 times.
std::optional<std::string> find_free_path(std::string_view dir, std::string_view name,
                                          const PathTaken& taken);

}  // namespace morvellan
