// Which addresses the opener hands to Windows: the one check it makes itself, whatever its caller
// decided before.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morvellan::platform {

// The address's serialisation when it is an absolute URL with the scheme http, https, mailto,
// tel or sms; nothing for anything else (another scheme, a path, a relative address).
std::optional<std::string> openable_address(std::string_view uri);

}  // namespace morvellan::platform
