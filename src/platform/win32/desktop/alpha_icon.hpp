// Icons with an alpha channel from decoded images: the taskbar badge and the window icons.
#pragma once

#include <windows.h>

#include "platform/core/error.hpp"
#include "platform/core/image.hpp"

namespace morvellan::platform {

// A new icon of the image's size from its straight RGBA pixels; the caller destroys it
// (DestroyIcon). The colour bitmap is a 32-bit top-down DIB section holding the pixels with
// their alpha as they are: Windows takes icon alpha straight and blends it itself. The mask
// marks the pixels under half opacity, for anything that draws icons without alpha.
Result<HICON> create_alpha_icon(const Image& image);

}  // namespace morvellan::platform
