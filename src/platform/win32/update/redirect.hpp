// Where a redirect leads: the Location header's reference resolved against the address that
// answered (RFC 3986, section 5), so that each hop is checked as a whole address.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morvellan::platform {

// Nothing when `base` is not an absolute address with an authority ("scheme://host…").
std::optional<std::string> resolve_redirect(std::string_view base, std::string_view location);

}  // namespace morvellan::platform
