// The message boxes of the update check and the short version shown in them.
#pragma once

#include <string>
#include <string_view>

#include "platform/desktop/dialogs.hpp"

namespace morvellan {

// At most the first two dot-separated parts: "3.2.0" → "3.2", "3.2.0-beta.1" → "3.2", "4" → "4".
std::string short_version(std::string_view version);

inline constexpr std::string_view update_button = "Güncelle";
inline constexpr std::string_view later_button = "Sonra";

platform::DialogRequest confirm_box(std::string_view offered_version);
platform::DialogRequest up_to_date_box(std::string_view running_short_version);
platform::DialogRequest check_error_box(std::string_view error_text);
// The user's check on an installation that something else updates (the system's package
// manager, an administrator): `who_updates` is the installer's text, alone.
platform::DialogRequest updated_elsewhere_box(std::string_view who_updates);
platform::DialogRequest install_error_box(std::string_view error_text, std::string_view website_host);
// Shown by the previous version when the updater has put it back: the new one didn't reach its
// first window (`reason` says how).
platform::DialogRequest rolled_back_box(std::string_view reason, std::string_view website_host);

}  // namespace morvellan
