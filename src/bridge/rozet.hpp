// The command "rozet": the calling window's taskbar badge on (count not zero) or off.
#pragma once

#include <string_view>

#include "platform/kopru/cagri.hpp"

namespace morvellan {

inline constexpr std::string_view pencere_yok_hatasi =
    "Command rozet: the calling web view is not the web view of a window";

void rozet_komutu(platform::KomutCagrisi cagri);

}  // namespace morvellan
