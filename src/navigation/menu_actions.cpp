/*
 * Carries out menu choices. handle_menu_event finds the row for an identifier and runs its action,
 * with the App alone or with the window pick_target_window chooses. The actions take
 * configuration, hooks and zoom state from the App's managed state, which must be in place before
 * the first event.
 */
#include "navigation/menu_actions.hpp"

#include "navigation/app_menu.hpp"
#include "navigation/panel_address.hpp"
#include "navigation/program_state.hpp"

namespace morvellan {
namespace {

constexpr double kZoomStep = 0.1;

// The step goes to the shared zoom state under the window's label; the callback puts the level it
// is given on the window and drops a refusal.
void apply_zoom_step(platform::App app, platform::Window& target, double d) {
  app.state().zoom.step(target.label(), d, [&](double level) { (void)target.set_zoom(level); });
}

}  // namespace

void open_website(platform::App app) {
  open_externally("https://" + app.state().config.website_host);
}

void mail_support(platform::App app) {
  open_externally("mailto:" + app.state().config.support_email);
}

void request_update_check(platform::App app) { app.state().hooks.check_for_updates(app); }

void open_panel_window(platform::App app) {
  if (auto url = panel_url(app.state().config.panel_origin, "/"))
    (void)app.state().hooks.open_window(app, *url);
}

void open_page_in_browser(platform::App app, platform::Window& target) {
  auto shown_url = target.url();
  open_externally(
      browser_url(app.state().config, shown_url ? std::optional(*shown_url) : std::nullopt));
}

void zoom_in(platform::App app, platform::Window& target) { apply_zoom_step(app, target, kZoomStep); }

void zoom_out(platform::App app, platform::Window& target) { apply_zoom_step(app, target, -kZoomStep); }

void reset_zoom(platform::App app, platform::Window& target) {
  app.state().zoom.reset(target.label(), [&](double level) { (void)target.set_zoom(level); });
}

void RunScript::operator()(platform::App, platform::Window& target) const { (void)target.run_script(script); }

// When the address doesn't parse, the window is neither shown nor focused.
void GoTo::operator()(platform::App app, platform::Window& target) const {
  if (auto url = panel_url(app.state().config.panel_origin, path)) {
    (void)target.navigate(std::string(url->href()));
    (void)target.show();
    (void)target.focus();
  }
}

std::optional<platform::Url> panel_url(std::string_view panel_origin, std::string_view path) {
  std::string text(panel_origin);
  text += path;
  return platform::parse_url(text);
}

std::string browser_url(const ProgramConfig& config, const std::optional<std::string>& shown_url) {
  if (shown_url)
    if (auto url = platform::parse_url(*shown_url); url && is_panel_page(*url, config.hosts.panel_host))
      return std::string(url->href());
  return config.panel_origin;
}

void handle_menu_event(platform::App app, std::string_view id) {
  // `row` points into this table, so the table has to live until the action returns.
  const auto table = app_menu_table(app.state().config);
  const MenuRow* row = find_menu_row(table, id);
  if (!row) return;
  if (auto* action = std::get_if<AppAction>(&row->action)) {
    (*action)(app);
    return;
  }
  // MenuAction has two alternatives, so past the branch above std::get finds a PageAction.
  if (auto target = pick_target_window(app.windows())) std::get<PageAction>(row->action)(app, *target);
}

}  // namespace morvellan
