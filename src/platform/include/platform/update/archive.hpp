// Unpacking the Linux package (a .tar.gz of the install tree) into a private folder, refusing
// anything that would land or point outside it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/core/error.hpp"

namespace morvellan::platform {

// Unpacks into `target`, an existing empty folder. Refuses absolute paths, "..", devices, FIFOs,
// sockets, entries given twice, hard links to anything but an earlier file of the archive, and
// symbolic links that are absolute or resolve outside `target`. On error `target` may hold part of
// the archive: the caller throws it away.
Result<> unpack_archive(std::span<const std::uint8_t> data, const std::filesystem::path& target);

}  // namespace morvellan::platform
