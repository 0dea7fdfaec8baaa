/*
 * Builds the bridge's access table from the compiled-in records, one Izin for each, with remote
 * patterns compiled on the way.
 */
#include "lib/erisim_tablosu.hpp"

#include "erisim_kaydi.hpp"
#include "platform/olumcul.hpp"

namespace morvellan {

platform::ErisimTablosu erisim_tablosunu_kur() {
  platform::ErisimTablosu tablo;
  for (const auto& kayit : kayit::erisim::izinler) {
    platform::Izin izin;
    if (!kayit.yerel) {
      auto desen = platform::uzak_deseni_derle(kayit.uzak_desen);
      if (!desen) platform::olumcul_cikis("Erişim kuralları derlenemedi: " + desen.error().mesaj);
      izin.uzak = std::move(*desen);
    }
    izin.pencereler.assign(kayit.pencereler.begin(), kayit.pencereler.end());
    izin.gorunumler.assign(kayit.gorunumler.begin(), kayit.gorunumler.end());
    auto& liste = kayit.reddet ? tablo.reddedilen : tablo.izinli;
    // The [] makes an empty list at a command's first record; later records for the same command
    // follow in order.
    liste[std::string(kayit.komut)].push_back(std::move(izin));
  }
  return tablo;
}

}  // namespace morvellan
