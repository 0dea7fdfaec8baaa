/*
 * Builds the texts and buttons of the update boxes. Only the confirmation box carries a pair of
 * buttons; the others pass nullopt. The offered version is shortened here, while the running one
 * is shown as the caller passes it.
 */
#include "update/guncelleme_kutulari.hpp"

namespace morvellan {

using platform::DiyalogIstegi;
using platform::DiyalogTuru;

std::string kisa_surum(std::string_view surum) {
  auto birinci = surum.find('.');
  if (birinci == std::string_view::npos) return std::string(surum);
  auto ikinci = surum.find('.', birinci + 1);
  // "3.2.0" has its dots at 1 and 3, so substr(0, 3) gives "3.2"; with a single dot, as in "3.2",
  // ikinci is npos and the whole string is kept.
  return std::string(surum.substr(0, ikinci));
}

DiyalogIstegi onay_kutusu(std::string_view sunulan_surum) {
  return {"Güncelleme var",
          "Morvellan " + kisa_surum(sunulan_surum) +
              " yayında. Şimdi güncellensin mi?\n\nGüncelleme bir dakikadan kısa sürer; uygulama kendiliğinden "
              "yeniden açılır.",
          DiyalogTuru::bilgi, platform::DiyalogDugmeleri{std::string(guncelle_dugmesi), std::string(sonra_dugmesi)}};
}

DiyalogIstegi guncel_kutusu(std::string_view calisan_kisa_surum) {
  return {"Morvellan güncel", "En güncel sürümü kullanıyorsunuz (" + std::string(calisan_kisa_surum) + ").",
          DiyalogTuru::bilgi, std::nullopt};
}

DiyalogIstegi denetim_hatasi_kutusu(std::string_view hata_metni) {
  return {"Güncelleme denetlenemedi",
          "İnternet bağlantınızı denetleyip yeniden deneyin.\n\n" + std::string(hata_metni), DiyalogTuru::uyari,
          std::nullopt};
}

// Names the website host so that the user can still install by hand when the update fails.
DiyalogIstegi kurulum_hatasi_kutusu(std::string_view hata_metni, std::string_view web_sitesi_host) {
  return {"Güncelleme yapılamadı",
          "Güncelleme kurulamadı: " + std::string(hata_metni) + "\n\n" + std::string(web_sitesi_host) +
              " adresinden kurulum dosyasını indirip kurabilirsiniz.",
          DiyalogTuru::hata, std::nullopt};
}

}  // namespace morvellan
