#include "platform/core/ui_thread.hpp"

#include <glib.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/core/fatal.hpp"

namespace morvellan::platform {
namespace {

std::thread::id ui_thread_id;

struct Queued {
  std::function<void()> work;
  guint source = 0;
};

// The callables posted and not yet run, so that closing the queue can destroy them.
std::mutex queue_mutex;
std::unordered_set<Queued*> queued;
// Set under the mutex; read without it by ui_queue_closed().
std::atomic<bool> queue_closed = false;

gboolean run(gpointer data) {
  auto* item = static_cast<Queued*>(data);
  {
    std::lock_guard lock(queue_mutex);
    queued.erase(item);
  }
  item->work();
  return G_SOURCE_REMOVE;
}

void free_queued(gpointer data) { delete static_cast<Queued*>(data); }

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
  // Declared before the lock, so that work dropped unrun is destroyed outside it: its captures
  // may post in their destructors.
  auto item = std::make_unique<Queued>(Queued{std::move(work)});
  std::lock_guard lock(queue_mutex);
  if (queue_closed) return;
  // The destroy notify frees the callable once it ran, or when its source is removed unrun.
  auto* raw = item.release();
  raw->source = g_idle_add_full(G_PRIORITY_DEFAULT, run, raw, free_queued);
  queued.insert(raw);
}

void close_ui_queue() {
  assert_ui_thread();
  std::vector<guint> sources;
  {
    std::lock_guard lock(queue_mutex);
    queue_closed = true;
    for (auto* item : queued) sources.push_back(item->source);
    queued.clear();
  }
  // On the UI thread no queued callable runs meanwhile; removing a source destroys its callable.
  for (guint source : sources) g_source_remove(source);
}

bool ui_queue_closed() { return queue_closed.load(); }

}  // namespace morvellan::platform
