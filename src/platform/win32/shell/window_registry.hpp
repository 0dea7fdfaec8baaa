// The open panel windows by label. UI thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace morvellan::platform {

struct WindowImpl;

class WindowRegistry {
 public:
  bool contains(std::string_view label) const { return windows_.contains(label); }
  void add(const std::shared_ptr<WindowImpl>& window);
  // Removes `window` if it is the one registered under its label.
  void remove(const WindowImpl& window);
  std::shared_ptr<WindowImpl> find(std::string_view label) const;
  template <class Pred>
  std::shared_ptr<WindowImpl> find_if(Pred pred) const {
    for (const auto& [label, window] : windows_)
      if (pred(*window)) return window;
    return nullptr;
  }
  // In label order.
  std::vector<std::shared_ptr<WindowImpl>> all() const;
  bool empty() const { return windows_.empty(); }

 private:
  std::map<std::string, std::shared_ptr<WindowImpl>, std::less<>> windows_;
};

}  // namespace morvellan::platform
