#include "platform/tek_ornek.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/gnesne.hpp"

namespace morvellan::platform {

TekOrnekKilidi::~TekOrnekKilidi() {
  if (fd_ >= 0) close(fd_);
}

bool TekOrnekKilidi::al(const std::string& kimlik) {
  // The runtime folder is per user (GLib falls back to the cache folder without one).
  GMetin klasor(g_build_filename(g_get_user_runtime_dir(), kimlik.c_str(), nullptr));
  g_mkdir_with_parents(klasor.get(), 0700);
  GMetin yol(g_build_filename(klasor.get(), "kilit", nullptr));
  fd_ = open(yol.get(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return true;  // nothing to lock on: don't stop the user from working
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
  close(fd_);
  fd_ = -1;
  return false;
}

}  // namespace morvellan::platform
