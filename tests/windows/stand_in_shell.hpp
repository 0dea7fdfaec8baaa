// A stand-in for the shell room's Win32 side, for desktop tests that run before (or without)
// the real shell: an App with plain top-level windows (no web view), the window hooks and message
// filters the desktop room registers, and a message loop that runs them as the shell's does.
#pragma once

#include <windows.h>

#include <string>

#include "platform/shell/app.hpp"

namespace morvellan::test {

// The application handle; the calling thread becomes the UI thread.
platform::App make_app(platform::ShellSettings settings);
inline platform::App make_app() {
  platform::ShellSettings settings;
  settings.id = "tr.morvellan.test";
  settings.product_name = "Morvellan";
  return make_app(std::move(settings));
}

// A visible top-level window labelled `label`, registered as the app's panel window; runs the
// window hooks on it, as the shell does before showing a window.
HWND add_window(const platform::App& app, const std::string& label, const std::wstring& title);

// Runs the message filters on `message`: true when one took it.
bool run_filters(const platform::App& app, MSG& message);

// The shell's loop: filters first, then translate and dispatch; ends on WM_QUIT or once no
// registered window is left open.
void run_loop(const platform::App& app);

}  // namespace morvellan::test
