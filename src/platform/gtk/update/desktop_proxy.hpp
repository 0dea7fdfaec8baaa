// The desktop's proxy for one address, as the web engine takes it: GIO's default proxy resolver
// (the desktop's settings, PAC included), turned into what curl is told.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"

namespace morvellan::platform {

// curl's proxy for one GIO proxy address: "" for "direct://", "http://host:port" (curl tunnels
// https through it), "https://…", "socks5h://…" for socks5 and GIO's "socks" (names resolved by
// the proxy, as GIO does), "socks4a://…", "socks4://…". Nothing for a kind curl can't use.
std::optional<std::string> curl_proxy_for(std::string_view gio_proxy);

// The first of the resolver's answers (in its order of preference) curl can use; an error when
// there is none.
Result<std::string> first_usable_proxy(const std::vector<std::string>& gio_proxies);

// Asks the default resolver for `url` (blocking: a PAC script may be fetched and run). The
// http(s)_proxy variables count only where the resolver itself reads them.
Result<std::string> desktop_proxy(const std::string& url);

}  // namespace morvellan::platform
