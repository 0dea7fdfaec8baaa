// Host parser of the URL Standard: domains through UTS #46, IPv4, IPv6 and opaque hosts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morvellan::platform::url_impl {

// Parses `input` (well-formed UTF-8) and appends the serialised host to `output`. `opaque` is true
// for URLs that are not special. Returns false when the text is not a host.
bool parse_host(std::string_view input, bool opaque, std::string& output);

// The Standard's "domain to ASCII" with beStrict false; nullopt on failure.
std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace morvellan::platform::url_impl
