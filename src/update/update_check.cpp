#include "update/update_check.hpp"

#include "platform/core/task_pool.hpp"
#include "update/update_dialogs.hpp"

namespace morvellan {
namespace {

// The wait for the answer holds a thread of the blocking pool, never the UI thread or a worker;
// the box itself lives on the UI thread. A failure of that work counts as "declined"; a loop
// that ends before the box is answered is none: neither GLib nor GTK drops a queued or an open
// box then, and the wait lasts until the process exits.
bool ask_confirmation(Dialogs& dialogs, platform::DialogRequest box) {
  try {
    return platform::TaskPool::shared()
        .blocking(
            [&dialogs, box = std::move(box)]() mutable { return dialogs.show_and_wait(std::move(box)); })
        .get();
  } catch (...) {
    return false;
  }
}

enum class Outcome { done, restarted };

Outcome check(UpdateInstaller& installer, Dialogs& dialogs, const CheckInfo& info) {
  auto check_error = [&](const platform::Error& failure) {
    if (info.user_requested) dialogs.show(check_error_box(failure.message));
    return Outcome::done;
  };

  auto client = installer.get_client();
  if (!client) return check_error(client.error());
  // Not a failure and nothing the network could change: only the user's own check says so.
  if (auto who = (*client)->updated_elsewhere()) {
    if (info.user_requested) dialogs.show(updated_elsewhere_box(*who));
    return Outcome::done;
  }
  auto result = (*client)->check();
  if (!result) return check_error(result.error());
  if (!*result) {
    if (info.user_requested) dialogs.show(up_to_date_box(info.running_short_version));
    return Outcome::done;
  }

  const platform::Update& update = **result;
  if (!ask_confirmation(dialogs, confirm_box(update.version))) return Outcome::done;

  auto installed = (*client)->download_and_install(update);
  if (installed && !(*client)->pages_agree_to_leave()) {
    // The user keeps a page, and with it this version, until the next check or the menu item
    // offers the release again. Where the install can't be put back, the next start is the new
    // version, as after a restart.
    (void)(*client)->keep_running_version();
    return Outcome::done;
  }
  if (installed) installed = (*client)->restart();
  if (installed) return Outcome::restarted;
  dialogs.show(install_error_box(installed.error().message, info.website_host));
  return Outcome::done;
}

}  // namespace

void update_check(UpdateInstaller& installer, Dialogs& dialogs, const CheckInfo& info,
                  std::atomic<bool>& running) {
  if (running.exchange(true, std::memory_order_seq_cst)) return;
  if (check(installer, dialogs, info) == Outcome::restarted) return;
  running.store(false, std::memory_order_seq_cst);
}

}  // namespace morvellan
