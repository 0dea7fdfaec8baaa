// When the scheduled update checks run: 8 seconds after set-up, then 6 hours after the end of
// each check.
#pragma once

#include <chrono>
#include <functional>

namespace morvellan {

inline constexpr std::chrono::seconds ilk_denetim_beklemesi{8};
inline constexpr std::chrono::seconds denetim_araligi{6 * 60 * 60};

// The update-check thread's loop. `uyu` sleeps and returns true to go on (only tests stop it);
// `denetle` runs one scheduled check to its end, however long its confirmation box stays open.
void zamanlanmis_denetimler(const std::function<bool(std::chrono::seconds)>& uyu,
                            const std::function<void()>& denetle);

}  // namespace morvellan
