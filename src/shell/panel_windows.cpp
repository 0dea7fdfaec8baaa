/*
 * Creates panel windows from fixed sizes plus the title and hosts of the configuration held in the
 * App's state. open_new_window draws a label from the counter and then relies on
 * create_panel_window, so its windows get the same policy and download handler.
 */
#include "shell/panel_windows.hpp"

#include "bridge/download_handler.hpp"
#include "navigation/program_state.hpp"
#include "navigation/panel_address.hpp"
#include "navigation/program_config.hpp"
#include "navigation/window_policy.hpp"

namespace morvellan {
namespace {

// Shared by all threads; being atomic, it gives no two callers the same number until it wraps.
std::atomic<std::uint32_t> window_counter{1};

}  // namespace

platform::Result<platform::Window> create_panel_window(platform::App app, std::string label,
                                                       std::string url) {
  const auto& config = app.state().config;
  platform::WindowSettings settings;
  settings.label = std::move(label);
  settings.url = std::move(url);
  settings.title = config.product_name;
  settings.width = kWindowWidth;
  settings.height = kWindowHeight;
  settings.min_width = kMinWidth;
  settings.min_height = kMinHeight;
  attach_window_policy(settings.handlers, config.hosts,
                       [](const platform::Url& target) { open_externally(target.href()); });
  // Both handlers must be attached before the settings are moved into create_window.
  attach_download_handler(settings.handlers, app);
  return app.create_window(std::move(settings));
}

std::string next_window_label() {
  return "p-" + std::to_string(window_counter.fetch_add(1, std::memory_order_seq_cst));
}

platform::Result<platform::Window> open_new_window(platform::App app, const platform::Url& url) {
  return create_panel_window(std::move(app), next_window_label(), std::string(url.href()));
}

}  // namespace morvellan
