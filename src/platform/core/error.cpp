#include "platform/core/error.hpp"

#include <glib.h>

namespace morvellan::platform {

Error from_gerror(GError* error) {
  if (!error) return Error{"bilinmeyen hata"};
  Error h{error->message ? error->message : ""};
  g_error_free(error);
  return h;
}

}  // namespace morvellan::platform
