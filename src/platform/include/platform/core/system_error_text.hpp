// The system's failure of a file or process operation (errno, or a std::error_code of the
// generic or system category) as a Turkish text for the user's boxes: the C library's own
// message follows the process locale, English on most installations.
#pragma once

#include <string>
#include <system_error>

namespace morvellan::platform {

// "izin yok", "diskte yer kalmadı", … ; an error the table lacks is "sistem hatası <n>".
std::string system_error_text(int errno_value);
std::string system_error_text(const std::error_code& code);

}  // namespace morvellan::platform
