// The verified installer between the install step and the restart: install_package checks the
// downloaded bytes and keeps them here; restart() writes exactly these bytes out and starts them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace morvellan::platform {

struct VerifiedInstaller {
  std::vector<std::uint8_t> bytes;
  std::string version;
};

// Replaces any installer kept before.
void keep_verified_installer(VerifiedInstaller installer);
// The kept installer, which is no longer kept afterwards.
std::optional<VerifiedInstaller> take_verified_installer();

}  // namespace morvellan::platform
