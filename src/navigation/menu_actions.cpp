#include "navigation/menu_actions.hpp"

#include <array>
#include <utility>

#include "navigation/panel_address.hpp"
#include "navigation/program_state.hpp"

namespace morvellan {
namespace {

constexpr std::string_view kGoPrefix = "git:";
constexpr double kZoomStep = 0.1;

// The search-focus script is a contract with the panel: it marks its search field "data-search".
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kScripts{{
    {"ara", "(function(){var s=document.querySelector('[data-search]');if(s){s.focus();s.select();}})()"},
    {"yenile", "location.reload()"},
    {"geri", "history.back()"},
    {"ileri", "history.forward()"},
}};

}  // namespace

MenuAction parse_menu_action(std::string_view id) {
  using enum MenuActionKind;
  if (id == "site") return {site, {}};
  if (id == "destek") return {support, {}};
  if (id == "guncelleme") return {update, {}};
  if (id == "yeni_pencere") return {new_window, {}};
  for (auto [name, text] : kScripts)
    if (id == name) return {script, text};
  if (id == "tarayicida_ac") return {open_in_browser, {}};
  if (id == "buyut") return {zoom_in, {}};
  if (id == "kucult") return {zoom_out, {}};
  if (id == "gercek") return {actual_size, {}};
  if (id.starts_with(kGoPrefix)) return {navigate, id.substr(kGoPrefix.size())};
  return {none, {}};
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
  using enum MenuActionKind;
  auto action = parse_menu_action(id);
  const auto& config = app.state().config;
  const auto& hooks = app.state().hooks;

  switch (action.kind) {
    case site:
      open_externally("https://" + config.website_host);
      return;
    case support:
      open_externally("mailto:" + config.support_email);
      return;
    case update:
      hooks.check_for_updates(app);
      return;
    case new_window:
      if (auto url = panel_url(config.panel_origin, "/")) (void)hooks.open_window(app, *url);
      return;
    default:
      break;
  }

  auto target = pick_target_window(app.windows());
  if (!target) return;
  // Every failure below (closed window, web view that refuses) is dropped, as for any cosmetic
  // action.
  switch (action.kind) {
    case script:
      (void)target->run_script(std::string(action.text));
      break;
    case open_in_browser: {
      auto shown_url = target->url();
      open_externally(browser_url(config, shown_url ? std::optional(*shown_url) : std::nullopt));
      break;
    }
    case zoom_in:
    case zoom_out:
      app.state().zoom.step(target->label(), action.kind == zoom_in ? kZoomStep : -kZoomStep,
                                 [&](double level) { (void)target->set_zoom(level); });
      break;
    case actual_size:
      app.state().zoom.reset(target->label(), [&](double level) { (void)target->set_zoom(level); });
      break;
    case navigate:
      if (auto url = panel_url(config.panel_origin, action.text)) {
        (void)target->navigate(std::string(url->href()));
        (void)target->show();
        (void)target->focus();
      }
      break;
    default:
      break;
  }
}

}  // namespace morvellan
