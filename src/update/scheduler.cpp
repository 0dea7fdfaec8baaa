#include "update/scheduler.hpp"

namespace morvellan {

void run_scheduled_checks(const std::function<bool(std::chrono::seconds)>& sleep_for,
                          const std::function<void()>& check) {
  if (!sleep_for(first_check_delay)) return;
  for (;;) {
    check();
    if (!sleep_for(check_interval)) return;
  }
}

}  // namespace morvellan
