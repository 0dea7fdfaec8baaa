// The Content-Disposition header of a response, as far as the client reads it itself.
#pragma once

#include <string_view>

namespace morvellan::platform {

// Whether a Content-Disposition value says "attachment" as the engine itself reads it: the text
// before the first ';', without surrounding blanks (space, tab, CR, LF, FF), in any case (ASCII
// only). The parameters need not parse. Pure; any thread.
bool is_attachment_disposition(std::string_view value);

}  // namespace morvellan::platform
