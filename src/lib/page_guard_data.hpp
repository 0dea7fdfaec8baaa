// The panel address policy's hosts as the UI process hands them to the page guard module of each
// web process (which has no compiled-in configuration). Header-only: the module links no program
// library.
#pragma once

#include "navigation/program_config.hpp"
#include "platform/web/page_guard.hpp"

namespace morvellan {

inline constexpr const char* kGuardPanelHostKey = "panel_host";
inline constexpr const char* kGuardLocalAssetHostKey = "local_asset_host";

inline platform::PageGuardData page_guard_data(const PanelHosts& hosts) {
  return {{kGuardPanelHostKey, hosts.panel_host}, {kGuardLocalAssetHostKey, hosts.local_asset_host}};
}

// A key that didn't arrive stays empty, and an empty host matches no http(s) address: the guard
// then refuses every web page rather than allow one.
inline PanelHosts page_guard_hosts(const platform::PageGuardData& data) {
  PanelHosts hosts;
  if (auto it = data.find(kGuardPanelHostKey); it != data.end()) hosts.panel_host = it->second;
  if (auto it = data.find(kGuardLocalAssetHostKey); it != data.end()) hosts.local_asset_host = it->second;
  return hosts;
}

}  // namespace morvellan
