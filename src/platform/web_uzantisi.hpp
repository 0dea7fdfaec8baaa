// Where the web-process module (the page guard) lies beside the executable, and the web context
// that loads it into every web process it starts.
#pragma once

#include <filesystem>

#include "platform/hata.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace morvellan::platform {

// The module folder of the running executable, found from /proc/self/exe (never from the
// environment): a fixed path relative to the executable's folder, the same in the build tree
// and in an install.
Sonuc<std::filesystem::path> web_uzantisi_klasoru();

// Fails when the page guard is not in its folder; otherwise every web process of `baglam` loads it.
Sonuc<> web_uzantilarini_bagla(WebKitWebContext* baglam);

}  // namespace morvellan::platform
