// Fatal exit for broken assumptions: a short report on standard error, then abort at once.
#pragma once

#include <string_view>

namespace morvellan::platform {

[[noreturn]] void olumcul_cikis(std::string_view rapor);

}  // namespace morvellan::platform
