/*
 * Holds windows by label through shared pointers, so a registered record stays alive until it is
 * removed.
 */
#include "win32/shell/window_registry.hpp"

#include "win32/shell/app_impl.hpp"

namespace morvellan::platform {

// A second window under the same label takes the first one's place.
void WindowRegistry::add(const std::shared_ptr<WindowImpl>& window) { windows_[window->label] = window; }

void WindowRegistry::remove(const WindowImpl& window) {
  auto it = windows_.find(window.label);
  // Compared by address: a replaced window can't take its successor out.
  if (it != windows_.end() && it->second.get() == &window) windows_.erase(it);
}

std::shared_ptr<WindowImpl> WindowRegistry::find(std::string_view label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

// A copy, so the registry may change while the caller goes through it.
std::vector<std::shared_ptr<WindowImpl>> WindowRegistry::all() const {
  std::vector<std::shared_ptr<WindowImpl>> all;
  for (const auto& [label, window] : windows_) all.push_back(window);
  return all;
}

}  // namespace morvellan::platform
