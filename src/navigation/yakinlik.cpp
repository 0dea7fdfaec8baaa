/*
 * Steps, resets and reads zoom factors kept by label. The changing methods call uygula while they
 * hold the lock, so factors are applied in the order they are stored; uygula must not call back
 * into the same object, as std::mutex isn't recursive.
 */
#include "navigation/yakinlik.hpp"

#include <algorithm>
#include <cmath>

namespace morvellan {

double yakinlik_adimi(double z, double d) {
  // 0.1 has no exact binary value: rounding to tenths first keeps repeated steps on 1.1, 1.2 …
  double sonuc = std::round((z + d) * 10.0) / 10.0;
  // At the upper end a step changes nothing: 2.0 plus 0.1 rounds to 2.1 and is cut back to 2.0.
  return std::clamp(sonuc, kEnKucukYakinlik, kEnBuyukYakinlik);
}

double Yakinlik::adim(std::string_view etiket, double d, const std::function<void(double)>& uygula) {
  std::lock_guard kilit(kilit_);
  auto it = oranlar_.find(etiket);
  double yeni = yakinlik_adimi(it == oranlar_.end() ? 1.0 : it->second, d);
  if (it == oranlar_.end())
    oranlar_.emplace(std::string(etiket), yeni);
  else
    it->second = yeni;
  if (uygula) uygula(yeni);
  return yeni;
}

double Yakinlik::sifirla(std::string_view etiket, const std::function<void(double)>& uygula) {
  std::lock_guard kilit(kilit_);
  if (auto it = oranlar_.find(etiket); it != oranlar_.end())
    it->second = 1.0;
  else
    oranlar_.emplace(std::string(etiket), 1.0);
  if (uygula) uygula(1.0);
  return 1.0;
}

double Yakinlik::oran(std::string_view etiket) const {
  std::lock_guard kilit(kilit_);
  auto it = oranlar_.find(etiket);
  return it == oranlar_.end() ? 1.0 : it->second;
}

}  // namespace morvellan
