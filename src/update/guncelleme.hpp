// Entry points of the update check for the rest of the program: the update-check thread started
// by the set-up step, and the user-requested check of the menu item "guncelleme".
#pragma once

#include "platform/uygulama.hpp"

namespace morvellan {

// Starts the update-check thread (not joined). Also clears what the previous version left behind
// after an update, this start having succeeded. Ends the process if no thread can be started.
void guncelleme_is_parcacigini_baslat(platform::Uygulama uygulama);

// Starts a user-requested check as a task on the async runtime and returns at once.
void kullanici_guncelleme_denetimi_baslat(platform::Uygulama uygulama);

// One update check with the real update installer and dialog service; returns when it has ended
// (not at all after a successful update, which restarts the program).
void guncelleme_denetimi(platform::Uygulama uygulama, bool kullanici_istedi);

}  // namespace morvellan
