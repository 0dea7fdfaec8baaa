// The product icon as the backend's rooms use it beside the window icons (the notification
// area's icon).
#pragma once

#include <windows.h>

namespace morvellan::platform {

// The small (notification area, title bar) or big (Alt+Tab, taskbar) product icon; null until
// set_default_icon has succeeded. Owned by the process. UI thread.
HICON product_icon(bool small);

}  // namespace morvellan::platform
