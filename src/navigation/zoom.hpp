// Zoom state: the zoom factor of each panel window by label, behind one lock.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace morvellan {

inline constexpr double kMinZoom = 0.5;
inline constexpr double kMaxZoom = 2.0;

// One zoom step from `z` by `d`: kept on whole tenths (halves away from zero), then clamped.
double zoom_step(double z, double d);

class Yakinlik {
 public:
  // Steps the factor of `label` (1.0 when it has none) by `d`, stores the result and hands it
  // to `apply`, all under the lock. Returns the stored factor.
  double step(std::string_view label, double d, const std::function<void(double)>& apply);
  // Stores 1.0 for `label` and hands it to `apply` under the lock.
  double reset(std::string_view label, const std::function<void(double)>& apply);
  // The stored factor, 1.0 when there is none.
  double level(std::string_view label) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, double, std::less<>> factors_;
};

}  // namespace morvellan
