// Waiting for the client to end: it holds a per-user named mutex for as long as it runs
// (src/platform/win32/shell/instance_name.hpp names it), and the installer changes nothing while
// that mutex exists.
#pragma once

#include <string>

namespace setup_helper {

// Polls until no process holds the mutex or `seconds` have passed; true when it is free.
bool wait_until_instance_ended(const std::wstring& id, unsigned seconds);

}  // namespace setup_helper
