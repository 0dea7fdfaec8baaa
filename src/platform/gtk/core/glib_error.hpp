// GLib's errors as the platform's error values.
#pragma once

#include <glib.h>

#include "platform/core/error.hpp"

namespace morvellan::platform {

// Takes ownership of a GError (may be null) and turns it into an Error.
Error from_gerror(GError* error);

}  // namespace morvellan::platform
