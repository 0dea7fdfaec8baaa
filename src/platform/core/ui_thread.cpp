#include "platform/core/ui_thread.hpp"

#include <glib.h>

#include <thread>

namespace morvellan::platform {
namespace {

std::thread::id ui_thread_id;

gboolean run(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void free_callable(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void mark_ui_thread() { ui_thread_id = std::this_thread::get_id(); }

bool is_ui_thread() { return std::this_thread::get_id() == ui_thread_id; }

void post_to_ui(std::function<void()> work) {
  // The destroy notify frees a callable that never ran (loop gone, source removed).
  g_idle_add_full(G_PRIORITY_DEFAULT, run, new std::function<void()>(std::move(work)), free_callable);
}

}  // namespace morvellan::platform
