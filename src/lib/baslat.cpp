/*
 * Starts the program and ends the process. The configuration is built first, on a stack of its own
 * size, because the shell and the bridge take values from it. Handlers, state, assets and the
 * bridge are then registered on kabuk before calistir runs the event loop, and kurulum_adimi does
 * the work that needs a running application: menu, main window, update thread.
 */
#include "lib/baslat.hpp"

#include <cstdlib>
#include <memory>
#include <optional>

#include "bridge/komut_dagitici.hpp"
#include "lib/erisim_tablosu.hpp"
#include "lib/gomulu_varliklar.hpp"
#include "lib/yapilandirma.hpp"
#include "navigation/menu_eylemleri.hpp"
#include "navigation/uygulama_menusu.hpp"
#include "navigation/yakinlik.hpp"
#include "platform/buyuk_yigin.hpp"
#include "platform/indirme.hpp"
#include "platform/kopru/kopru.hpp"
#include "platform/menu.hpp"
#include "platform/olumcul.hpp"
#include "platform/urun_simgesi.hpp"
#include "shell/ikinci_acilis.hpp"
#include "shell/panel_penceresi.hpp"
#include "update/guncelleme.hpp"

namespace morvellan {
namespace {

// 8,388,608 in all, the stack size asked for while the configuration is built.
constexpr std::size_t kYapilandirmaYigini = 8 * 1024 * 1024;

// The set-up step: runs once on the UI thread when the event loop starts.
platform::Sonuc<> kurulum_adimi(platform::Uygulama uygulama) {
  auto menu = uygulama_menusunu_kur();
  if (!menu) return std::unexpected(menu.error());
  if (auto ayarlandi = platform::uygulama_menusunu_ayarla(uygulama, *menu); !ayarlandi) return ayarlandi;
  platform::menu_olayi_isleyicisi_ekle(uygulama, menu_olayini_isle);

  auto ana = panel_penceresi_olustur(uygulama, "main", "index.html");
  if (!ana) return std::unexpected(ana.error());
  // Reached only with the menu set and the main window made; a failure above returns before the
  // update thread starts.
  guncelleme_is_parcacigini_baslat(uygulama);
  return {};
}

}  // namespace

void baslat() {
  // Filled by reference from inside the lambda, and dereferenced only after the check on is has
  // passed.
  std::optional<Yapilandirma> yapilandirma;
  auto is = platform::buyuk_yiginla_calistir(kYapilandirmaYigini, [&] { yapilandirma = yapilandirmayi_kur(); });
  if (!is) platform::olumcul_cikis("Morvellan başlatılamadı: " + is.error().mesaj);

  platform::Kabuk kabuk(yapilandirma->kabuk);
  kabuk.ikinci_acilis_isleyicisi(
      [](platform::Uygulama u, std::vector<std::string> argumanlar, std::string klasor) {
        ikinci_acilisi_karsila(std::move(u), argumanlar, klasor);
      });
  kabuk.durum_yonet(std::make_shared<Yakinlik>());
  kabuk.baglam_kurucu_ekle(platform::indirmeleri_bagla);
  platform::varlik_semasini_kur(kabuk, gomulu_sayfalar());
  platform::varsayilan_simgeyi_kur(kabuk, gomulu_simgeler());
  // The command dispatcher behind the bridge, with the access-control record.
  platform::kopruyu_kur(kabuk, {erisim_tablosunu_kur(), yapilandirma->paket.surum, komutu_dagit});
  kabuk.kurulum(kurulum_adimi);

  auto sonuc = kabuk.calistir();
  if (!sonuc) platform::olumcul_cikis("Morvellan başlatılamadı: " + sonuc.error().mesaj);
  // std::exit doesn't unwind this function, so kabuk and the other locals are not destroyed on the
  // way out.
  std::exit(*sonuc);
}

}  // namespace morvellan
