// Entry of the web-process module: the page guard, with the program's verdict on the addresses a
// window's own page may load (the same one its navigation filter applies), on the hosts the UI
// process handed over.
#include "lib/page_guard_data.hpp"
#include "navigation/panel_address.hpp"
#include "platform/web/page_guard.hpp"

extern "C" __attribute__((visibility("default"))) void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* user_data) {
  using namespace morvellan;
  auto hosts = page_guard_hosts(platform::read_web_extension_data(user_data));
  platform::install_page_guard(extension, [hosts = std::move(hosts)](const platform::Url& url) {
    return decide_page_navigation(url, hosts) == NavigationOutcome::allow;
  });
}
