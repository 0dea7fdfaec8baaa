// Opener service: hands an address to the desktop's default handler for its scheme.
#pragma once

#include <string>

namespace morvellan::platform {

// Starts the default handler for `uri` and returns at once; a failure is dropped.
void open_with_default_app(const std::string& uri);

}  // namespace morvellan::platform
