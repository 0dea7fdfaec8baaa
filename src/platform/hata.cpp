/*
 * Copies a GLib error's message before freeing it, with fallbacks for null values.
 */
#include "platform/hata.hpp"

#include <glib.h>

namespace morvellan::platform {

Hata gerror_hatasi(GError* hata) {
  if (!hata) return Hata{"bilinmeyen hata"};
  Hata h{hata->message ? hata->message : ""};
  g_error_free(hata);
  return h;
}

}  // namespace morvellan::platform
