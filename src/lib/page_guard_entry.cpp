// Entry of the web-process module: the page guard, with the program's verdict on the addresses a
// window's own page may load (the same one its navigation filter applies).
#include "navigation/panel_address.hpp"
#include "platform/web/page_guard.hpp"

extern "C" __attribute__((visibility("default"))) void webkit_web_extension_initialize(
    WebKitWebExtension* extension) {
  morvellan::platform::install_page_guard(extension, [](const morvellan::platform::Url& url) {
    return morvellan::decide_navigation(url) == morvellan::NavigationOutcome::allow;
  });
}
