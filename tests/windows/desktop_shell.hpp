// The real Win32 shell for the desktop room's tests: windows without their web view (Wine has
// no runtime), everything else the shell's own code, run until the test closes its windows.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "check.hpp"
#include "platform/core/fatal.hpp"
#include "platform/shell/app.hpp"
#include "win32/shell/shell_win32.hpp"

namespace morvellan {
struct ProgramState {};
}  // namespace morvellan

namespace morvellan::test {

// Builds the shell for `id`, lets `prepare` register what the client registers before the loop,
// runs `setup` as the set-up step and the loop until the last window has closed. Returns the
// number of failed checks (a shell that can't run is one).
inline int run_shell(const std::string& id, std::function<void(platform::Shell&)> prepare,
                     std::function<platform::Result<>(platform::App)> setup) {
  platform::Shell shell(platform::ShellSettings{.id = id,
                                                .product_name = "Morvellan",
                                                .local_asset_host = "morvellan.localhost",
                                                .test_certificate = {},
                                                .trusted_hosts = {}},
                        std::make_shared<ProgramState>());
  platform::allow_windows_without_web_view(shell);
  if (prepare) prepare(shell);
  shell.setup(std::move(setup));
  auto code = shell.run();
  if (!code) fail(__FILE__, __LINE__, "the shell did not run: " + code.error().message);
  return failures();
}

// A panel window as the client makes one (title "Morvellan").
inline platform::Result<platform::Window> open_window(const platform::App& app, const std::string& label) {
  return app.create_window(platform::WindowSettings{.label = label,
                                                    .url = "index.html",
                                                    .title = "Morvellan",
                                                    .width = 900,
                                                    .height = 600,
                                                    .min_width = 400,
                                                    .min_height = 300,
                                                    .handlers = {}});
}

// Handles what is queued for the UI thread's windows now. The end of the loop (the last window
// closed) is left queued for the shell's loop.
inline void pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

inline void close_all(const platform::App& app) {
  for (const auto& window : app.windows()) PostMessageW(platform::window_hwnd(window), WM_CLOSE, 0, 0);
}

}  // namespace morvellan::test
