// The install manifest: share/morvellan/install-manifest in an install tree, the list of every
// file, symbolic link and folder the install wrote there (written by cmake/install_manifest.cmake).
// The updater replaces a tree only when everything in it is listed.
#pragma once

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "platform/core/error.hpp"

namespace morvellan::platform {

// Paths inside an install tree.
inline constexpr std::string_view install_manifest_path = "share/morvellan/install-manifest";
inline constexpr std::string_view version_file_path = "share/morvellan/version";

inline constexpr std::string_view install_manifest_header = "morvellan install manifest 1";
inline constexpr std::size_t max_install_manifest_size = 4u * 1024 * 1024;

struct InstallManifest {
  // Relative, "/"-separated paths without "." or ".." parts.
  std::set<std::string, std::less<>> entries;
  bool contains(std::string_view path) const { return entries.contains(path); }
};

// The header line, then one entry a line. Refuses a wrong header, empty lines, absolute paths,
// "." or ".." parts, empty parts, NUL or other control characters, invalid UTF-8 and entries given
// twice, naming the line.
Result<InstallManifest> parse_install_manifest(std::string_view text);

// Reads <root>/share/morvellan/install-manifest.
Result<InstallManifest> read_install_manifest(const std::filesystem::path& root);

}  // namespace morvellan::platform
