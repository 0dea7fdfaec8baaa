/*
 * Describes the application menu as plain data and installs it in a separate step, so the list can
 * be built and looked at without touching the platform. An entry is a ready-made platform item, a
 * separator, or a custom item with an id, a label and a shortcut. Ids that begin with "git:" carry
 * a path after the colon, and one of them a query too.
 */
#include "navigation/uygulama_menusu.hpp"

#include <string>

#include "yapilandirma_kaydi.hpp"

namespace morvellan {

std::vector<platform::AltMenu> uygulama_menusu() {
  using platform::HazirOge;
  using platform::OzelOge;
  // One separator value is enough, since it is used by value wherever a menu needs a line.
  constexpr platform::Ayirici ayirici;
  // An empty third field leaves the item without a shortcut. The shortcuts written here must stay
  // distinct; Shift is what keeps "CmdOrCtrl+Shift+3" apart from "CmdOrCtrl+3".
  return {
      {"Dosya",
       {
           OzelOge{"yeni_pencere", "Yeni Pencere", "CmdOrCtrl+N"},
           ayirici,
           OzelOge{"git:/musteriler/yeni", "Yeni Müşteri", "CmdOrCtrl+Shift+M"},
           OzelOge{"git:/policeler/yeni", "Yeni Poliçe", "CmdOrCtrl+Shift+P"},
           ayirici,
           OzelOge{"tarayicida_ac", "Tarayıcıda Aç", "CmdOrCtrl+Shift+O"},
           ayirici,
           OzelOge{"git:/ayarlar", "Ayarlar…", "CmdOrCtrl+,"},
           ayirici,
           HazirOge::pencereyi_kapat,
           HazirOge::cikis,
       }},
      {"Düzen",
       {
           HazirOge::geri_al,
           HazirOge::yinele,
           ayirici,
           HazirOge::kes,
           HazirOge::kopyala,
           HazirOge::yapistir,
           HazirOge::tumunu_sec,
           ayirici,
           OzelOge{"ara", "Ara", "CmdOrCtrl+F"},
       }},
      {"Görünüm",
       {
           OzelOge{"yenile", "Yenile", "CmdOrCtrl+R"},
           OzelOge{"geri", "Geri", "CmdOrCtrl+["},
           OzelOge{"ileri", "İleri", "CmdOrCtrl+]"},
           ayirici,
           OzelOge{"buyut", "Yakınlaştır", "CmdOrCtrl+="},
           OzelOge{"kucult", "Uzaklaştır", "CmdOrCtrl+-"},
           OzelOge{"gercek", "Gerçek Boyut", "CmdOrCtrl+0"},
       }},
      {"Git",
       {
           OzelOge{"git:/", "Pano", "CmdOrCtrl+1"},
           OzelOge{"git:/musteriler", "Müşteriler", "CmdOrCtrl+2"},
           OzelOge{"git:/policeler", "Poliçeler", "CmdOrCtrl+3"},
           OzelOge{"git:/policeler?durum=yaklasan", "Yaklaşan Yenilemeler", "CmdOrCtrl+Shift+3"},
           OzelOge{"git:/notlar", "Notlar", "CmdOrCtrl+4"},
       }},
      {"Pencere",
       {
           HazirOge::simge_durumuna_kucult,
           HazirOge::ekrani_kapla,
           ayirici,
           HazirOge::pencereyi_kapat,
       }},
      {"Yardım",
       {
           OzelOge{"site", "Morvellan Web Sitesi", ""},
           OzelOge{"destek", "Destek: " + std::string(kayit::destek_eposta), ""},
           ayirici,
           OzelOge{"guncelleme", "Güncellemeleri denetle…", ""},
       }},
  };
}

// Builds a new list on each call and passes the platform's result on unchanged, so a failure
// reaches the caller.
platform::Sonuc<platform::Menu> uygulama_menusunu_kur() { return platform::menu_kur(uygulama_menusu()); }

}  // namespace morvellan
