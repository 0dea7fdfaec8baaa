// The menu-event handler and what the application menu's items do, with the decisions they rest
// on (which window a page action works on, which address).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "navigation/program_config.hpp"
#include "platform/shell/app.hpp"
#include "platform/shell/window.hpp"
#include "platform/url/url.hpp"

namespace morvellan {

// What choosing a menu item does, on the UI thread. An app action needs no window; a page action
// works on the window pick_target_window chooses and is not run when there is none. Failures of a
// page action (closed window, web view that refuses) are dropped, as for any cosmetic action.
using AppAction = std::function<void(platform::App)>;
using PageAction = std::function<void(platform::App, platform::Window&)>;
using MenuAction = std::variant<AppAction, PageAction>;

// App actions.
void open_website(platform::App app);
void mail_support(platform::App app);
void request_update_check(platform::App app);
void open_panel_window(platform::App app);  // on the panel root

// Page actions.
void open_page_in_browser(platform::App app, platform::Window& target);
void zoom_in(platform::App app, platform::Window& target);
void zoom_out(platform::App app, platform::Window& target);
void reset_zoom(platform::App app, platform::Window& target);

// Runs `script` in the page.
struct RunScript {
  std::string script;
  void operator()(platform::App app, platform::Window& target) const;
};

// Shows the panel page at `path` (from the panel origin) and brings the window forward.
struct GoTo {
  std::string path;
  void operator()(platform::App app, platform::Window& target) const;
};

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

// The application's menu-event handler: runs the action of the menu table's item with identifier
// `id` (compared byte for byte); an identifier the table doesn't have does nothing. Runs on the UI
// thread and never waits. Reads the ProgramConfig, the ProgramHooks and the zoom state from the
// App's managed state.
void handle_menu_event(platform::App app, std::string_view id);

}  // namespace morvellan
