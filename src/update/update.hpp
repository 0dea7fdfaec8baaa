// Entry points of the update check for the rest of the program: the update-check thread started
// by the set-up step, and the user-requested check of the menu item "guncelleme".
#pragma once

#include <memory>
#include <thread>

#include "platform/shell/app.hpp"
#include "update/scheduler.hpp"

namespace morvellan {

// The update-check thread. Started on the UI thread once the main window exists: a start right
// after an update confirms once that window is on screen, and a start of the previous version put
// back tells the user so. The thread first clears what an earlier update left behind (not on a
// trial start: the updater does that once it is confirmed), then runs the scheduled checks until
// stopped. Its owner stops it before the process ends.
class UpdateThread {
 public:
  UpdateThread() = default;
  UpdateThread(const UpdateThread&) = delete;
  UpdateThread& operator=(const UpdateThread&) = delete;
  ~UpdateThread() { stop(); }

  // Starts the thread once. Ends the process if no thread can be started.
  void start(platform::App app);
  // Ends its wait at once and joins it. A check already running goes on as a task of the async
  // runtime, which is joined when the process ends.
  void stop();

 private:
  std::shared_ptr<StopSignal> signal_ = std::make_shared<StopSignal>();
  std::thread thread_;
};

// Starts a user-requested check as a task on the async runtime and returns at once.
void start_user_update_check(platform::App app);

// One update check with the real update installer and dialog service; returns when it has ended
// (not at all after a successful update, which restarts the program).
void update_check(platform::App app, bool user_requested);

}  // namespace morvellan
