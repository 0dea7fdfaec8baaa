// The open panel windows by label, as each backend's shell keeps them: `Impl` is the backend's
// record of a window, which has a `label`. UI thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace morvellan::platform {

template <class Impl>
class WindowRegistry {
 public:
  bool contains(std::string_view label) const { return windows_.contains(label); }
  void add(const std::shared_ptr<Impl>& window) { windows_[window->label] = window; }
  // Removes `window` if it is the one registered under its label.
  void remove(const Impl& window) {
    auto it = windows_.find(window.label);
    if (it != windows_.end() && it->second.get() == &window) windows_.erase(it);
  }
  std::shared_ptr<Impl> find(std::string_view label) const {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second;
  }
  template <class Pred>
  std::shared_ptr<Impl> find_if(Pred pred) const {
    for (const auto& [label, window] : windows_)
      if (pred(*window)) return window;
    return nullptr;
  }
  // In label order.
  std::vector<std::shared_ptr<Impl>> all() const {
    std::vector<std::shared_ptr<Impl>> all;
    for (const auto& [label, window] : windows_) all.push_back(window);
    return all;
  }
  bool empty() const { return windows_.empty(); }

 private:
  std::map<std::string, std::shared_ptr<Impl>, std::less<>> windows_;
};

}  // namespace morvellan::platform
