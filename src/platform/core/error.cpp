#include "platform/core/error.hpp"

#include <glib.h>

#include "platform/core/gobject.hpp"

namespace morvellan::platform {

// Takes ownership of the GError and frees it on return; null gives a generic message.
Error from_gerror(GError* error) {
  GErrorPtr owned(error);
  if (!owned) return Error{"bilinmeyen hata"};
  return Error{owned->message ? owned->message : ""};
}

}  // namespace morvellan::platform
