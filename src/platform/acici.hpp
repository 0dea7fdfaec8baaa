// Opener service: hands an address to the desktop's default handler for its scheme.
#pragma once

#include <string>

namespace morvellan::platform {

// Starts the default handler for `uri` and returns at once; a failure is dropped.
void varsayilan_uygulamayla_ac(const std::string& uri);

}  // namespace morvellan::platform
