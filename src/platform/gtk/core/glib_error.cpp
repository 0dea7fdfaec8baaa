/*
 * The owning handle takes the error first, so both returns free it after its message is read.
 */
#include "gtk/core/glib_error.hpp"

#include "gtk/core/gobject.hpp"

namespace morvellan::platform {

Error from_gerror(GError* error) {
  GErrorPtr owned(error);
  if (!owned) return Error{"bilinmeyen hata"};
  return Error{owned->message ? owned->message : ""};
}

}  // namespace morvellan::platform
