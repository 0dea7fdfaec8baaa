// Zoom state: the zoom factor of each panel window by label, behind one lock.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace morvellan {

inline constexpr double kEnKucukYakinlik = 0.5;
inline constexpr double kEnBuyukYakinlik = 2.0;

// One zoom step from `z` by `d`: kept on whole tenths (halves away from zero), then clamped.
double yakinlik_adimi(double z, double d);

class Yakinlik {
 public:
  // Steps the factor of `etiket` (1.0 when it has none) by `d`, stores the result and hands it
  // to `uygula`, all under the lock. Returns the stored factor.
  double adim(std::string_view etiket, double d, const std::function<void(double)>& uygula);
  // Stores 1.0 for `etiket` and hands it to `uygula` under the lock.
  double sifirla(std::string_view etiket, const std::function<void(double)>& uygula);
  // The stored factor, 1.0 when there is none.
  double oran(std::string_view etiket) const;

 private:
  mutable std::mutex kilit_;
  std::map<std::string, double, std::less<>> oranlar_;
};

}  // namespace morvellan
