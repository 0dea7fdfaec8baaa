// Fatal exit for broken assumptions: a short report on standard error, then abort at once.
#pragma once

#include <string_view>

namespace morvellan::platform {

[[noreturn]] void fatal_exit(std::string_view report);

}  // namespace morvellan::platform
