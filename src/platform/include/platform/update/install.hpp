// Installing the Linux package: the install tree is replaced as a whole by the verified
// package, swapped in atomically, the old tree kept beside it until the new version has started.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/core/error.hpp"

namespace morvellan::platform {

struct InstallPlace {
  std::filesystem::path root;        // <prefix>
  std::filesystem::path executable;  // <prefix>/bin/<name>
};

// <prefix>/bin/<name> gives <prefix>; anything else is not an install tree of ours.
Result<InstallPlace> install_place(const std::filesystem::path& executable);
// From /proc/self/exe.
Result<InstallPlace> find_install_place();

// Where the previous tree waits for the next start: <prefix>.eski
std::filesystem::path old_install_path(const InstallPlace& location);

// What the unpacked package must be before it is swapped in.
struct PackageExpectation {
  std::string version;                                 // its version file says this
  std::filesystem::path reference = "/proc/self/exe";  // bin/<name> is built for this one's machine
};

// Unpacks `package` beside the install tree, checks it, and swaps it in. The package must already
// be verified, and the install tree must be wholly the updater's (check_tree_is_ours). At every
// moment <prefix> holds a complete tree, the old or the new one; on error it is untouched.
Result<> install_package(std::span<const std::uint8_t> package, const InstallPlace& location,
                         const PackageExpectation& expected);

// Swaps the tree kept at <prefix>.eski back in and removes the one that failed to start.
Result<> roll_back_install(const InstallPlace& location);

// Removes the previous tree and unpacking folders an interrupted install left behind, each only
// when it carries the updater's mark (an empty unpacking folder has none yet and goes too).
void remove_old_install(const InstallPlace& location);

}  // namespace morvellan::platform
