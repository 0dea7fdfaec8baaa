// When the scheduled update checks run: 8 seconds after set-up, then 6 hours after the end of
// each check.
#pragma once

#include <chrono>
#include <functional>

namespace morvellan {

inline constexpr std::chrono::seconds first_check_delay{8};
inline constexpr std::chrono::seconds check_interval{6 * 60 * 60};

// The update-check thread's loop. `sleep_for` sleeps and returns true to go on (only tests stop
// it); `check` runs one scheduled check to its end, however long its confirmation box stays open.
void run_scheduled_checks(const std::function<bool(std::chrono::seconds)>& sleep_for,
                          const std::function<void()>& check);

}  // namespace morvellan
