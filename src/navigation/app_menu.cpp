#include "navigation/app_menu.hpp"

#include <string>

namespace morvellan {

std::vector<platform::Submenu> app_menu(const ProgramConfig& config) {
  using platform::CustomItem;
  using platform::PredefinedItem;
  constexpr platform::Separator separator;
  return {
      {"Dosya",
       {
           CustomItem{"yeni_pencere", "Yeni Pencere", "CmdOrCtrl+N"},
           separator,
           CustomItem{"git:/musteriler/yeni", "Yeni Müşteri", "CmdOrCtrl+Shift+M"},
           CustomItem{"git:/policeler/yeni", "Yeni Poliçe", "CmdOrCtrl+Shift+P"},
           separator,
           CustomItem{"tarayicida_ac", "Tarayıcıda Aç", "CmdOrCtrl+Shift+O"},
           separator,
           CustomItem{"git:/ayarlar", "Ayarlar…", "CmdOrCtrl+,"},
           separator,
           PredefinedItem::close_window,
           PredefinedItem::quit,
       }},
      {"Düzen",
       {
           PredefinedItem::undo,
           PredefinedItem::redo,
           separator,
           PredefinedItem::cut,
           PredefinedItem::copy,
           PredefinedItem::paste,
           PredefinedItem::select_all,
           separator,
           CustomItem{"ara", "Ara", "CmdOrCtrl+F"},
       }},
      {"Görünüm",
       {
           CustomItem{"yenile", "Yenile", "CmdOrCtrl+R"},
           CustomItem{"geri", "Geri", "CmdOrCtrl+["},
           CustomItem{"ileri", "İleri", "CmdOrCtrl+]"},
           separator,
           CustomItem{"buyut", "Yakınlaştır", "CmdOrCtrl+="},
           CustomItem{"kucult", "Uzaklaştır", "CmdOrCtrl+-"},
           CustomItem{"gercek", "Gerçek Boyut", "CmdOrCtrl+0"},
       }},
      {"Git",
       {
           CustomItem{"git:/", "Pano", "CmdOrCtrl+1"},
           CustomItem{"git:/musteriler", "Müşteriler", "CmdOrCtrl+2"},
           CustomItem{"git:/policeler", "Poliçeler", "CmdOrCtrl+3"},
           CustomItem{"git:/policeler?durum=yaklasan", "Yaklaşan Yenilemeler", "CmdOrCtrl+Shift+3"},
           CustomItem{"git:/notlar", "Notlar", "CmdOrCtrl+4"},
       }},
      {"Pencere",
       {
           PredefinedItem::minimize,
           PredefinedItem::maximize,
           separator,
           PredefinedItem::close_window,
       }},
      {"Yardım",
       {
           CustomItem{"site", "Morvellan Web Sitesi", ""},
           CustomItem{"destek", "Destek: " + config.support_email, ""},
           separator,
           CustomItem{"guncelleme", "Güncellemeleri denetle…", ""},
       }},
  };
}

platform::Result<platform::Menu> build_app_menu(const ProgramConfig& config) {
  return platform::build_menu(app_menu(config));
}

}  // namespace morvellan
