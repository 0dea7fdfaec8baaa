// Host parser of the URL Standard: domains through UTS #46, IPv4, IPv6 and opaque hosts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morvellan::platform::adres_ic {

// Parses `girdi` (well-formed UTF-8) and appends the serialised host to `cikti`. `opak` is true for
// URLs that are not special. Returns false when the text is not a host.
bool host_coz(std::string_view girdi, bool opak, std::string& cikti);

// The Standard's "domain to ASCII" with beStrict false; nullopt on failure.
std::optional<std::string> alan_adini_asciiye(std::string_view alan_adi);

}  // namespace morvellan::platform::adres_ic
