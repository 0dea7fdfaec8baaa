// The menu-event handler: what each item of the application menu does, and the decisions it
// rests on (which action an identifier asks for, which window it acts on, which address).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "navigation/program_config.hpp"
#include "platform/shell/app.hpp"
#include "platform/url/url.hpp"

namespace morvellan {

enum class MenuActionKind {
  // need no window
  site,
  support,
  update,
  new_window,
  // act on the target window
  script,
  open_in_browser,
  zoom_in,
  zoom_out,
  actual_size,
  navigate,
  none,
};

struct MenuAction {
  MenuActionKind kind = MenuActionKind::none;
  std::string_view text;  // the script to run (betik) or the panel path (git)
};

// Reads an identifier, compared byte for byte.
MenuAction parse_menu_action(std::string_view id);

// The panel origin text directly followed by `path`, parsed.
std::optional<platform::Url> panel_url(std::string_view panel_origin, std::string_view path);

// What "tarayicida_ac" opens: the address the window shows when it is a panel page, else the
// panel origin. `shown_url` is empty when the web view can't tell its address.
std::string browser_url(const ProgramConfig& config, const std::optional<std::string>& shown_url);

// The window a page action works on: the first that reports the keyboard focus (a failed answer
// counts as no), else the one labelled "main", else none.
template <class P>
std::optional<P> pick_target_window(const std::vector<P>& windows) {
  for (const auto& p : windows) {
    auto focused = p.is_focused();
    if (focused && *focused) return p;
  }
  for (const auto& p : windows)
    if (p.label() == "main") return p;
  return std::nullopt;
}

// The application's menu-event handler; runs on the UI thread and never waits. Reads the
// ProgramConfig and the ProgramHooks from the App's managed state.
void handle_menu_event(platform::App app, std::string_view id);

}  // namespace morvellan
