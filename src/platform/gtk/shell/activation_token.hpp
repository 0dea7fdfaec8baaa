// The token a launcher gives a new process so that its window may come to the front: on Wayland
// in XDG_ACTIVATION_TOKEN, which GTK 3 doesn't read (it knows only the startup notification id,
// DESKTOP_STARTUP_ID).
#pragma once

#include <string>

namespace morvellan::platform {

// Takes XDG_ACTIVATION_TOKEN out of the environment and returns it (empty when there is none, or
// when the launcher gave a startup notification id, which GTK uses itself): a token is good for
// one activation, and programs the client starts (the browser) must not present it again. Call
// before any other thread starts.
std::string take_activation_token();

// This launch's window: GTK activates the first window it shows with the token. After gtk_init.
void use_activation_token(const std::string& token);

}  // namespace morvellan::platform
