// The web view's context menu as the program shapes it: only items that work in a panel window,
// with a way to hand a link to the desktop.
#pragma once

#include <functional>
#include <string>

namespace morvellan::platform {

struct ContextMenuSettings {
  // The item offered on a link; choosing it calls open_link with the link's address.
  std::string open_link_label;
  std::function<void(const std::string& url)> open_link;
};

}  // namespace morvellan::platform
