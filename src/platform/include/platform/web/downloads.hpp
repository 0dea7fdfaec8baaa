// Downloads of every panel window: each window's handlers choose the destination and hear the
// outcome; the file is written in a claimed place and appears under its name only when complete.
#pragma once

#include "platform/shell/app.hpp"

namespace morvellan::platform {

// Context hook (Kabuk::baglam_kurucu_ekle): connects every download of the context.
void connect_downloads(App app, WebKitWebContext* context);

}  // namespace morvellan::platform
