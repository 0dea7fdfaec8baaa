// Per-user lock file: the instance guard's fallback where no session bus can be reached.
#pragma once

#include <string>

namespace morvellan::platform {

class TekOrnekKilidi {
 public:
  TekOrnekKilidi() = default;
  ~TekOrnekKilidi();
  TekOrnekKilidi(const TekOrnekKilidi&) = delete;
  TekOrnekKilidi& operator=(const TekOrnekKilidi&) = delete;

  // True when this process now holds the lock for `kimlik`; false when another process does.
  // The lock goes with the process, also when it crashes.
  bool al(const std::string& kimlik);

 private:
  int fd_ = -1;
};

}  // namespace morvellan::platform
