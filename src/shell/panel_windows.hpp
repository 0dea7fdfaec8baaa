// Panel windows: the one window-creation operation, the window counter, the new-window operation.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/shell/app.hpp"
#include "platform/url/url.hpp"

namespace morvellan {

inline constexpr int kWindowWidth = 1320;
inline constexpr int kWindowHeight = 840;
inline constexpr int kMinWidth = 900;
inline constexpr int kMinHeight = 600;
// The embedded start page the main window opens on.
inline constexpr std::string_view kStartPage = "index.html";

// Builds a panel window with the fixed settings, its navigation filter and download handler (the
// title and the filter's hosts from the App's ProgramConfig). Callable from the UI thread or a
// worker; the window is always built on the UI thread.
platform::Result<platform::Window> create_panel_window(platform::App app, std::string label, std::string url);

// "p-" + the next number of the window counter; a number is used up even when creation fails.
std::string next_window_label();

// Opens a further panel window on an already validated absolute URL.
platform::Result<platform::Window> open_new_window(platform::App app, const platform::Url& url);

}  // namespace morvellan
