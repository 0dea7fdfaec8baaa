// Per-user lock file: the instance guard's fallback where no session bus can be reached.
#pragma once

#include <string>

namespace morvellan::platform {

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True when this process now holds the lock for `id`; false when another process does.
  // The lock goes with the process, also when it crashes.
  bool acquire(const std::string& id);

 private:
  int fd_ = -1;
};

}  // namespace morvellan::platform
