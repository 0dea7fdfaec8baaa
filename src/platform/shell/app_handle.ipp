// The application handle's calls that both backends answer alike. Not a header of its own: each
// backend's shell/app.cpp includes it once, after its app_impl.hpp and leave_check.hpp, which
// give what it uses of the backend: its AppImpl (`settings`, `state`, a WindowRegistry
// `windows`, a `placement` store), build_window, record_window_state, close_agreed_window and
// ask_in_turn.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/ui_thread.hpp"
#include "platform/shell/app.hpp"

namespace morvellan::platform {

Result<Window> App::create_window(WindowSettings settings) const {
  auto impl = impl_;
  return run_on_ui(
      [impl, settings = std::move(settings)]() mutable { return build_window(impl, std::move(settings)); });
}

std::optional<Window> App::find_window(std::string_view label) const {
  assert_ui_thread();
  if (auto window = impl_->windows.find(label)) return Window(window);
  return std::nullopt;
}

std::vector<Window> App::windows() const {
  assert_ui_thread();
  std::vector<Window> all;
  for (auto& window : impl_->windows.all()) all.emplace_back(window);
  return all;
}

ProgramState& App::state() const { return *impl_->state; }

namespace {

std::vector<std::weak_ptr<WindowImpl>> open_windows(const AppImpl& app) {
  std::vector<std::weak_ptr<WindowImpl>> all;
  for (auto& window : app.windows.all()) all.push_back(window);
  return all;
}

}  // namespace

void App::ask_pages_to_leave(std::function<void(bool)> done) const {
  assert_ui_thread();
  ask_in_turn(open_windows(*impl_), std::move(done));
}

void close_all_windows(const App& app) {
  assert_ui_thread();
  auto windows = open_windows(*app.impl());
  ask_in_turn(windows, [windows](bool all_agreed) {
    if (!all_agreed) return;
    for (auto& weak : windows)
      if (auto window = weak.lock()) close_agreed_window(*window);
  });
}

void App::save_placement() const {
  assert_ui_thread();
  if (!impl_->placement) return;
  for (auto& window : impl_->windows.all()) record_window_state(*impl_, *window);
  impl_->placement->save();
}

const ShellSettings& App::settings() const { return impl_->settings; }

}  // namespace morvellan::platform
