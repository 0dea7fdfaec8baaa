/*
 * Copies the compiled-in constants into strings the record owns, then parses the update address to
 * get the second trusted host. The caller gets a complete record or, when that address doesn't
 * parse, no return at all.
 */
#include "lib/yapilandirma.hpp"

#include "platform/adres.hpp"
#include "platform/olumcul.hpp"
#include "yapilandirma_kaydi.hpp"

namespace morvellan {

Yapilandirma yapilandirmayi_kur() {
  Yapilandirma y;
  y.paket = PaketBilgisi{
      .ad = std::string(kayit::urun_adi),
      .surum = std::string(kayit::surum),
      .surum_ana = kayit::surum_ana,
      .surum_ara = kayit::surum_ara,
      .surum_yama = kayit::surum_yama,
      .yazarlar = std::string(kayit::yazarlar),
      .aciklama = std::string(kayit::aciklama),
      .paket_adi = std::string(kayit::paket_adi),
  };
  y.kabuk.kimlik = std::string(kayit::kimlik);
  y.kabuk.urun_adi = y.paket.ad;
  y.kabuk.yerel_varlik_host = std::string(kayit::yerel_varlik_host);
  y.kabuk.test_sertifikasi = std::string(kayit::test_sertifikasi);
  auto guncelleme = platform::adres_coz(kayit::guncelleme_adresi);
  if (!guncelleme) platform::olumcul_cikis("Güncelleme adresi çözülemedi");
  // The host comes from the parsed address, so scheme, port and path are left out.
  y.kabuk.guvenilen_hostlar = {std::string(kayit::panel_host), std::string(guncelleme->hostname())};
  return y;
}

}  // namespace morvellan
