// Download names: which name a download gets and the first free path for it in a folder.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/web/file_names.hpp"

namespace morvellan {

// The name when nothing better is found, and the stem of a name that has none.
inline constexpr std::string_view kDefaultDownloadName = "indirme";
inline constexpr unsigned kMaxNumber = 999;

// The name before it is made safe: the file name of the proposed destination (ill-formed UTF-8
// becomes U+FFFD); else the last segment of the address's path as written, when it holds a dot;
// else "indirme". Each has its controls replaced (visible_name) and is cleaned (clean_name)
// first; "", "." and ".." name no file, and a name that cleaning empties counts as none either, so
// the next source is taken.
std::string download_name(std::string_view suggested_path, std::string_view url);

// Each control character (U+0000 to U+001F, U+007F to U+009F, the line and paragraph separators
// U+2028 and U+2029) and each bidirectional mark or override (U+200E, U+200F, U+061C, U+202A to
// U+202E, U+2066 to U+2069) becomes "_": a name such as "fatura\u202Efdp.exe" would otherwise be
// shown as "faturaexe.pdf". `name` must be well-formed UTF-8.
std::string visible_name(std::string_view name);

// A name that is neither hidden nor special: without dots and blanks at either end. A server
// can name a download ".bash_profile" or "." (which the web view hands over as no name at all,
// so the address's own ".bash_profile" would be taken); a file that starts with a dot is hidden
// and may be read by the shell at the next login. Empty when nothing else is left.
std::string clean_name(std::string_view name);

// Each "/", "\" and ":" becomes "_", one for one; under Windows' rules the name is then made one
// Windows keeps (platform::windows_safe_name). Nothing else changes.
std::string safe_name(std::string_view name, const platform::FileNameRules& rules = {});

// Stem and extension: the extension is what follows the last dot, unless there is no dot or the
// only dot is the first character. An extension may be empty ("rapor." has one).
struct NameParts {
  std::string body;
  std::optional<std::string> ext;  // without its dot
};
NameParts split_name(std::string_view name);

// "stem (suffix).ext": the numbered name when `suffix` is a number.
std::string numbered_name(const NameParts& parts, std::string_view suffix);

// The name "stem.ext", or "stem (suffix).ext" when `suffix` isn't empty, made to fit in `dir`
// under `rules`: when it is too long the stem is cut at the end, at a code point boundary, and the
// extension is kept; when not even one code point of the stem fits beside the extension, the
// name with its extension is cut as one text instead. Dots and blanks that a cut leaves at the end
// of the cut part are removed, and under Windows' rules a cut never ends on a device name.
// Nothing when no cut fits (the folder's path alone is too long).
std::optional<std::string> fitted_name(std::string_view dir, const NameParts& parts, std::string_view suffix,
                                       const platform::FileNameRules& rules);

// The file name (last component) of a path, as text; empty when the path names no file.
std::string file_name(std::string_view path);

// `dir` + "/" + `name`.
std::string join_path(std::string_view dir, std::string_view name);

// Whether anything is at a path; asked once per candidate.
using PathTaken = std::function<bool(const std::string& path)>;

// The folder joined with `name` when nothing is there, else the first free numbered name from 1 to
// 999; nothing when all of them are taken. `name` must already be safe. Each candidate is first
// fitted to `rules` (fitted_name), so a long name is numbered within the limit too. Asks `taken`
// one path at a time, in that order, at most 1000 times.
std::optional<std::string> find_free_path(std::string_view dir, std::string_view name,
                                          const PathTaken& taken, const platform::FileNameRules& rules = {});

}  // namespace morvellan
