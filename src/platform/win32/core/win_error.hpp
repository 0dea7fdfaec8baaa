// Windows' error codes (HRESULT, GetLastError) as the platform's error values: what failed, then
// the system's own text for the code.
#pragma once

#include <windows.h>

#include <string_view>

#include "platform/core/error.hpp"

namespace morvellan::platform {

Error from_hresult(HRESULT code, std::string_view what);
// Reads GetLastError() at once: call it before anything else can overwrite that value.
Error from_last_error(std::string_view what);

}  // namespace morvellan::platform
