// Small whole files of the program's own (the placement store): read at once, replaced atomically.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace morvellan::platform {

// The file's bytes; nothing when it is missing or unreadable.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

// Writes `text` to a temporary file beside `path`, flushes it to the disk and renames it over
// `path`, making the folder (mode 0700) first where it is missing: a crash leaves the old file or
// the new one, never half of one. False when any step failed.
bool replace_file(const std::filesystem::path& path, std::string_view text);

}  // namespace morvellan::platform
