/*
 * Waits 8 seconds, then alternates checks with 6-hour pauses until uyu returns false.
 */
#include "update/guncelleme_zamanlayici.hpp"

namespace morvellan {

void zamanlanmis_denetimler(const std::function<bool(std::chrono::seconds)>& uyu,
                            const std::function<void()>& denetle) {
  if (!uyu(ilk_denetim_beklemesi)) return;
  for (;;) {
    denetle();
    if (!uyu(denetim_araligi)) return;
  }
}

}  // namespace morvellan
