/*
 * Fills one settings object with the fixed sizes, the title and the handlers, and passes it to the
 * application object to create the window. yeni_pencere_ac takes a fresh label and goes through
 * the same path, so its windows get the same navigation filter and download handler.
 */
#include "shell/panel_penceresi.hpp"

#include "bridge/indirme_isleyicisi.hpp"
#include "navigation/panel_adresi.hpp"
#include "yapilandirma_kaydi.hpp"

namespace morvellan {
namespace {

// Atomic, since windows may be requested from several threads.
std::atomic<std::uint32_t> pencere_sayaci{1};

}  // namespace

platform::Sonuc<platform::Pencere> panel_penceresi_olustur(platform::Uygulama uygulama, std::string etiket,
                                                           std::string adres) {
  platform::PencereAyarlari ayarlar;
  ayarlar.etiket = std::move(etiket);
  ayarlar.adres = std::move(adres);
  ayarlar.baslik = std::string(kayit::urun_adi);
  ayarlar.genislik = kPencereGenisligi;
  ayarlar.yukseklik = kPencereYuksekligi;
  ayarlar.en_az_genislik = kEnAzGenislik;
  ayarlar.en_az_yukseklik = kEnAzYukseklik;
  ayarlar.isleyiciler.gezinme = gezinme_suzgeci;
  ayarlar.isleyiciler.disarida_ac = [](const platform::Adres& hedef) { disarida_ac(hedef.href()); };
  indirme_isleyicisini_bagla(ayarlar.isleyiciler, uygulama);
  return uygulama.pencere_olustur(std::move(ayarlar));
}

std::string sonraki_pencere_etiketi() {
  // fetch_add returns the number before the increment, so the first label is "p-1" and the next
  // "p-2".
  return "p-" + std::to_string(pencere_sayaci.fetch_add(1, std::memory_order_seq_cst));
}

platform::Sonuc<platform::Pencere> yeni_pencere_ac(platform::Uygulama uygulama, const platform::Adres& adres) {
  return panel_penceresi_olustur(std::move(uygulama), sonraki_pencere_etiketi(), std::string(adres.href()));
}

}  // namespace morvellan
