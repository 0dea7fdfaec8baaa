// Unpacking the Linux package (a .tar.gz of the install tree) into a private folder, refusing
// anything that would land or point outside it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/hata.hpp"

namespace morvellan::platform {

// Unpacks into `hedef`, an existing empty folder. Refuses absolute paths, "..", devices, FIFOs,
// sockets, entries given twice, hard links to anything but an earlier file of the archive, and
// symbolic links that are absolute or resolve outside `hedef`. On error `hedef` may hold part of
// the archive: the caller throws it away.
Sonuc<> arsiv_ac(std::span<const std::uint8_t> veri, const std::filesystem::path& hedef);

}  // namespace morvellan::platform
