// The page guard's verdict in each web process: the program's verdict on the addresses a window's
// own page may load (the same one its navigation filter applies), on the hosts the UI process
// handed over.
#include "lib/page_guard_data.hpp"
#include "navigation/panel_address.hpp"
#include "platform/web/page_guard.hpp"

namespace morvellan::platform {

MainFramePolicy page_guard_policy(const PageGuardData& data) {
  return [hosts = page_guard_hosts(data)](const Url& url) {
    return decide_page_navigation(url, hosts) == NavigationOutcome::allow;
  };
}

}  // namespace morvellan::platform
