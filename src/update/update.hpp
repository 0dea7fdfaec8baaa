// Entry points of the update check for the rest of the program: the update-check thread started
// by the set-up step, and the user-requested check of the menu item "guncelleme".
#pragma once

#include "platform/shell/app.hpp"

namespace morvellan {

// Starts the update-check thread (not joined). Also clears what the previous version left behind
// after an update, this start having succeeded. Ends the process if no thread can be started.
void start_update_thread(platform::App app);

// Starts a user-requested check as a task on the async runtime and returns at once.
void start_user_update_check(platform::App app);

// One update check with the real update installer and dialog service; returns when it has ended
// (not at all after a successful update, which restarts the program).
void update_check(platform::App app, bool user_requested);

}  // namespace morvellan
