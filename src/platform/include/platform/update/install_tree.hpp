// Checks of install trees: that the tree an update would replace is the updater's alone, and that
// an unpacked package is a whole tree of the offered version for this machine.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/core/error.hpp"

namespace morvellan::platform {

// The file the updater writes at the top of a tree it works on (an unpacking folder, a tree it
// sets aside). A folder beside the install is removed at start only when it carries this mark;
// at the top of the install itself it is the trace of an interrupted swap and is allowed.
inline constexpr std::string_view updater_mark_name = ".morvellan-updater";

// `root` is not a folder other programs share, whatever it holds now (/, /usr, /usr/local, /opt,
// HOME, ~/.local, an XDG base folder or an entry of XDG_DATA_DIRS or XDG_CONFIG_DIRS, compared
// with links resolved); every entry under it, links not followed, is listed in the root's install
// manifest and the user can write it; and the root's parent is writable: then swapping the tree
// takes nothing away from another program. Otherwise not_self_updating(), naming the root and why.
Result<> check_tree_is_ours(const std::filesystem::path& root);

// The error of an installation this client doesn't update itself, with `detail` (where, and why)
// in brackets: the text says who does (on Linux the system's package manager, on Windows the
// administrator). The user's update check shows it alone.
Error not_self_updating(const std::string& detail);

// An unpacked package: its install manifest is valid and lists exactly what the tree holds (the
// updater's mark aside), its version file holds `version`, and `executable` (relative to `root`)
// is an ELF executable for the machine `reference` (an ELF file) is built for.
Result<> check_unpacked_tree(const std::filesystem::path& root, std::string_view version,
                             const std::filesystem::path& executable, const std::filesystem::path& reference);

// The ELF class, data encoding and machine of `executable` equal those of `reference`.
Result<> check_same_machine(const std::filesystem::path& executable, const std::filesystem::path& reference);

// <root>/share/morvellan/version without its line break.
Result<std::string> read_version_file(const std::filesystem::path& root);

}  // namespace morvellan::platform
