/*
 * Takes one update check from getting a client through asking, installing and restarting, with an
 * early exit at each step. Errors before the offer and the "up to date" answer are shown only for
 * a user-requested check, while an install error is shown in both modes. The caller's flag is held
 * around the whole pass, including the time the confirmation box is open.
 */
#include "update/guncelleme_denetimi.hpp"

#include "platform/gorev_havuzu.hpp"
#include "update/guncelleme_kutulari.hpp"

namespace morvellan {
namespace {

// The box stays open on a thread of the blocking pool; neither the UI thread nor a worker is
// held by it. A failure of that work counts as "declined".
bool onay_iste(Diyaloglar& diyaloglar, platform::DiyalogIstegi kutu) {
  try {
    return platform::GorevHavuzu::ortak()
        .engelleyen([&diyaloglar, kutu = std::move(kutu)]() mutable { return diyaloglar.goster_ve_bekle(std::move(kutu)); })
        .get();
  } catch (...) {
    return false;
  }
}

enum class Son { bitti, yeniden_basladi };

Son denetle(GuncellemeKurucusu& kurucu, Diyaloglar& diyaloglar, const DenetimBilgileri& bilgiler) {
  auto denetim_hatasi = [&](const platform::Hata& h) {
    if (bilgiler.kullanici_istedi) diyaloglar.goster(denetim_hatasi_kutusu(h.mesaj));
    return Son::bitti;
  };

  auto istemci = kurucu.istemci_al();
  if (!istemci) return denetim_hatasi(istemci.error());
  auto sonuc = (*istemci)->denetle();
  if (!sonuc) return denetim_hatasi(sonuc.error());
  // There are two layers here: sonuc says whether the check worked, the optional inside it whether
  // there is an update.
  if (!*sonuc) {
    if (bilgiler.kullanici_istedi) diyaloglar.goster(guncel_kutusu(bilgiler.calisan_kisa_surum));
    return Son::bitti;
  }

  const platform::Guncelleme& guncelleme = **sonuc;
  if (!onay_iste(diyaloglar, onay_kutusu(guncelleme.surum))) return Son::bitti;

  auto kuruldu = (*istemci)->indir_ve_kur(guncelleme);
  // Reusing kuruldu sends a failed install and a failed restart to the same error box.
  if (kuruldu) kuruldu = (*istemci)->yeniden_baslat();
  if (kuruldu) return Son::yeniden_basladi;
  diyaloglar.goster(kurulum_hatasi_kutusu(kuruldu.error().mesaj, bilgiler.web_sitesi_host));
  return Son::bitti;
}

}  // namespace

void guncelleme_denetimi(GuncellemeKurucusu& kurucu, Diyaloglar& diyaloglar, const DenetimBilgileri& bilgiler,
                         std::atomic<bool>& calisiyor) {
  // The exchange reads and sets in one step, so of two simultaneous checks only one sees false;
  // the other leaves without clearing a flag it doesn't hold.
  if (calisiyor.exchange(true, std::memory_order_seq_cst)) return;
  if (denetle(kurucu, diyaloglar, bilgiler) == Son::yeniden_basladi) return;
  calisiyor.store(false, std::memory_order_seq_cst);
}

}  // namespace morvellan
