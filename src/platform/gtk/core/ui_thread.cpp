#include "platform/core/ui_thread.hpp"

#include <glib.h>

#include <string>
#include <thread>

#include "platform/core/fatal.hpp"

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

namespace detail {
void report_off_ui_thread(std::source_location where) {
  fatal_exit(std::string("UI-thread call off the UI thread: ") + where.function_name() + " (" +
             where.file_name() + ":" + std::to_string(where.line()) + ")");
}
}  // namespace detail

void post_to_ui(std::function<void()> work) {
  // The destroy notify frees the callable once it ran, or when its source is removed unrun; the
  // loop ending removes nothing.
  g_idle_add_full(G_PRIORITY_DEFAULT, run, new std::function<void()>(std::move(work)), free_callable);
}

}  // namespace morvellan::platform
