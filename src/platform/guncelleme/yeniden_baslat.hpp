// Restart after an update: this process becomes the newly installed executable (exec).
#pragma once

#include <filesystem>

#include "platform/hata.hpp"
#include "platform/uygulama.hpp"

namespace morvellan::platform {

// Gives up the instance guard's bus name, then execs `calistirilabilir`. Returns only when the
// exec failed (the name is taken back first).
Sonuc<> yeniden_baslat(const Uygulama& uygulama, const std::filesystem::path& calistirilabilir);

}  // namespace morvellan::platform
