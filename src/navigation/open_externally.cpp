// Handing addresses to the desktop. The decisions about which addresses go there are in
// panel_address.cpp, which the web-process guard links without this.
#include "navigation/panel_address.hpp"
#include "platform/desktop/opener.hpp"

namespace morvellan {

void open_externally(std::string_view text) {
  if (auto url = external_url(text)) platform::open_with_default_app(*url);
}

}  // namespace morvellan
