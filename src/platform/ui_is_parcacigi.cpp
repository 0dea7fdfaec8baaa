#include "platform/ui_is_parcacigi.hpp"

#include <glib.h>

#include <thread>

namespace morvellan::platform {
namespace {

std::thread::id ui_kimligi;

gboolean calistir(gpointer veri) {
  (*static_cast<std::function<void()>*>(veri))();
  return G_SOURCE_REMOVE;
}

void sil(gpointer veri) { delete static_cast<std::function<void()>*>(veri); }

}  // namespace

void ui_is_parcacigini_belirle() { ui_kimligi = std::this_thread::get_id(); }

bool ui_is_parcacigi_mi() { return std::this_thread::get_id() == ui_kimligi; }

void ui_ya_gonder(std::function<void()> is) {
  // The destroy notify frees a callable that never ran (loop gone, source removed).
  g_idle_add_full(G_PRIORITY_DEFAULT, calistir, new std::function<void()>(std::move(is)), sil);
}

}  // namespace morvellan::platform
