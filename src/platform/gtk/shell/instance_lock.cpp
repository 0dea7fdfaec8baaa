#include "gtk/shell/instance_lock.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <unistd.h>

#include "gtk/core/gobject.hpp"

namespace morvellan::platform {

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) close(fd_);
}

bool InstanceLock::acquire(const std::string& id) {
  // The runtime folder is per user (GLib falls back to the cache folder without one).
  GCharPtr dir(g_build_filename(g_get_user_runtime_dir(), id.c_str(), nullptr));
  g_mkdir_with_parents(dir.get(), 0700);
  GCharPtr path(g_build_filename(dir.get(), "kilit", nullptr));
  fd_ = open(path.get(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return true;  // nothing to lock on: don't stop the user from working
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
  close(fd_);
  fd_ = -1;
  return false;
}

}  // namespace morvellan::platform
