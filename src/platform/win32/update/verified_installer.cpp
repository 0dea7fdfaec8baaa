#include "win32/update/verified_installer.hpp"

#include <mutex>

namespace morvellan::platform {
namespace {

std::mutex lock;
std::optional<VerifiedInstaller> kept;

}  // namespace

void keep_verified_installer(VerifiedInstaller installer) {
  std::lock_guard guard(lock);
  kept = std::move(installer);
}

std::optional<VerifiedInstaller> take_verified_installer() {
  std::lock_guard guard(lock);
  auto taken = std::move(kept);
  kept.reset();
  return taken;
}

}  // namespace morvellan::platform
