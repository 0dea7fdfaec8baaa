/*
 * Keeps a zoom factor for each label and changes it in steps or back to 1.0. The callback runs
 * under the lock, so what is applied can't fall behind what is stored; it must not use the same
 * object again, or it would wait for a lock its own thread holds.
 */
#include "navigation/zoom.hpp"

#include <algorithm>
#include <cmath>

namespace morvellan {

double zoom_step(double z, double d) {
  // 0.1 has no exact binary value: rounding to tenths first keeps repeated steps on 1.1, 1.2 …
  double result = std::round((z + d) * 10.0) / 10.0;
  // A step below the range is lost: 0.5 less 0.1 gives 0.4, which returns as 0.5.
  return std::clamp(result, kMinZoom, kMaxZoom);
}

double Yakinlik::step(std::string_view label, double d, const std::function<void(double)>& apply) {
  std::lock_guard lock(mutex_);
  auto it = factors_.find(label);
  double stepped = zoom_step(it == factors_.end() ? 1.0 : it->second, d);
  if (it == factors_.end())
    factors_.emplace(std::string(label), stepped);
  else
    it->second = stepped;
  if (apply) apply(stepped);
  return stepped;
}

double Yakinlik::reset(std::string_view label, const std::function<void(double)>& apply) {
  std::lock_guard lock(mutex_);
  if (auto it = factors_.find(label); it != factors_.end())
    it->second = 1.0;
  else
    factors_.emplace(std::string(label), 1.0);
  if (apply) apply(1.0);
  return 1.0;
}

double Yakinlik::level(std::string_view label) const {
  std::lock_guard lock(mutex_);
  auto it = factors_.find(label);
  // Reading inserts nothing, so an unknown label stays unknown.
  return it == factors_.end() ? 1.0 : it->second;
}

}  // namespace morvellan
