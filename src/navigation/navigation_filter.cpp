// The effect of the panel address policy: handing addresses to the desktop. The decisions it
// carries out are in panel_address.cpp, which the web-process guard links without this.
#include "navigation/panel_address.hpp"
#include "platform/desktop/opener.hpp"

namespace morvellan {

void open_externally(std::string_view text) {
  if (auto url = external_url(text)) platform::open_with_default_app(*url);
}

}  // namespace morvellan
