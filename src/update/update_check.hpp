// The update check: one pass from "is there a newer release?" to the boxes, the install and the
// restart, over two seams (the update installer, the dialog service) that tests stand in for.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/error.hpp"
#include "platform/desktop/dialogs.hpp"
#include "platform/update/manifest.hpp"

namespace morvellan {

// An update client: one check, and the install of what it offered.
class UpdateSource {
 public:
  virtual ~UpdateSource() = default;
  // Nothing when this installation updates itself; otherwise who does (the installer's text):
  // then nothing is asked of the server.
  virtual std::optional<std::string> updated_elsewhere() = 0;
  virtual platform::Result<std::optional<platform::Update>> check() = 0;
  // Downloads, verifies and installs; afterwards restart() starts the new version.
  virtual platform::Result<> download_and_install(const platform::Update& update) = 0;
  // Before the restart: whether every window's page may be left (each may ask its user first).
  virtual bool pages_agree_to_leave() = 0;
  // A page stayed: the installed release is put back out of the way, so that the installed
  // version stays the running one and the next start is that one too.
  virtual platform::Result<> keep_running_version() = 0;
  // Does not return on success.
  virtual platform::Result<> restart() = 0;
};

// The update installer service: hands out clients.
class UpdateInstaller {
 public:
  virtual ~UpdateInstaller() = default;
  virtual platform::Result<std::unique_ptr<UpdateSource>> get_client() = 0;
};

// The dialog service.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void show(platform::DialogRequest request) = 0;
  // Called on the blocking-work pool; true only for the confirm button.
  virtual bool show_and_wait(platform::DialogRequest request) = 0;
};

struct CheckInfo {
  bool user_requested = false;        // user-requested: every outcome is reported
  std::string running_short_version;  // "3.1"
  std::string website_host;
};

// Runs one update check to its end. `running` is the check-running flag: a check that finds it
// taken ends at once. After a successful restart (which only a stand-in returns from) the flag
// stays taken.
void update_check(UpdateInstaller& installer, Dialogs& dialogs, const CheckInfo& info,
                  std::atomic<bool>& running);

}  // namespace morvellan
