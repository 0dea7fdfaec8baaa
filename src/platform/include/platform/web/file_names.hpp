// What a file system accepts as a file name: how long one may be, and the names and characters
// Windows refuses or treats specially. Plain functions over text; any thread.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace morvellan::platform {

inline constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

// The limits of one folder's file system. A name is measured in UTF-8 bytes (what Linux counts)
// and in UTF-16 units (what Windows counts); a path as a whole likewise.
struct FileNameRules {
  std::size_t max_name_bytes = kNoLimit;
  std::size_t max_name_utf16 = kNoLimit;
  std::size_t max_path_bytes = kNoLimit;
  std::size_t max_path_utf16 = kNoLimit;
  // Windows' reserved device names, forbidden characters and trailing dots and blanks apply.
  bool windows_names = false;
};

// Linux file systems (ext4 and most others): 255 bytes a name, PATH_MAX a path.
inline constexpr FileNameRules kPosixFileNames{.max_name_bytes = 255, .max_path_bytes = 4095};
// NTFS: 255 UTF-16 units a name; a path within MAX_PATH (260 units with its terminating zero), as
// programs that aren't long-path aware (the shell's own dialogs among them) open only those.
inline constexpr FileNameRules kWindowsFileNames{
    .max_name_utf16 = 255, .max_path_utf16 = 259, .windows_names = true};

// Length of UTF-8 text in UTF-16 units (a code point above U+FFFF counts two, an ill-formed byte
// one, as the conversion writes U+FFFD for it).
std::size_t utf16_length(std::string_view utf8);

// Whether `name` fits as a name in a folder whose path is `dir`, under `rules`.
bool name_fits(std::string_view dir, std::string_view name, const FileNameRules& rules);

// A name Windows keeps as given (UTF-8 in, UTF-8 out):
// - each of < > : " / \ | ? * and U+0000 to U+001F becomes "_" (":" would name a data stream
//   of the file before it);
// - dots and blanks at the end are removed (Windows drops them itself, so "a." would be "a");
// - a reserved device name (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0 to COM9, LPT0 to LPT9 and
//   COM¹ COM² COM³ LPT¹ LPT² LPT³, in any case, alone or before a dot, blanks before the dot
//   included: "nul .txt" is the device too) gets "_" in front: "CON.txt" becomes "_CON.txt";
// - a name nothing is left of becomes "_".
std::string windows_safe_name(std::string_view name);

// Whether the part before the first dot, trailing blanks left out, is a reserved device name.
bool is_windows_device_name(std::string_view name);

}  // namespace morvellan::platform
