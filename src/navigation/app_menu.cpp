/*
 * Holds the menu bar as one table whose rows pair an identifier, label and shortcut with an
 * action. build_app_menu hands the menu service everything but the actions; when an event comes
 * back, handle_menu_event builds the table again and finds the action with find_menu_row. The
 * identifier text is the only link between the two tables, so it must come out the same on every
 * build.
 */
#include "navigation/app_menu.hpp"

#include <string>
#include <utility>

namespace morvellan {
namespace {

// The search-focus script is a contract with the panel: it marks its search field "data-search".
constexpr const char* kFocusSearch =
    "(function(){var s=document.querySelector('[data-search]');if(s){s.focus();s.select();}})()";

}  // namespace

// The callable given last in a row settles its kind: one that takes an App alone becomes an
// AppAction, one that also takes a window a PageAction. The "git:" identifiers are not taken apart
// here; the path followed is the one in GoTo, so both texts need changing together.
MenuTable app_menu_table(const ProgramConfig& config) {
  using platform::PredefinedItem;
  constexpr platform::Separator separator;
  return {
      {"Dosya",
       {
           MenuRow{"yeni_pencere", "Yeni Pencere", "CmdOrCtrl+N", open_panel_window},
           separator,
           MenuRow{"git:/musteriler/yeni", "Yeni Müşteri", "CmdOrCtrl+Shift+M", GoTo{"/musteriler/yeni"}},
           MenuRow{"git:/policeler/yeni", "Yeni Poliçe", "CmdOrCtrl+Shift+P", GoTo{"/policeler/yeni"}},
           separator,
           MenuRow{"tarayicida_ac", "Tarayıcıda Aç", "CmdOrCtrl+Shift+O", open_page_in_browser},
           separator,
           MenuRow{"git:/ayarlar", "Ayarlar…", "CmdOrCtrl+,", GoTo{"/ayarlar"}},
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
           MenuRow{"ara", "Ara", "CmdOrCtrl+F", RunScript{kFocusSearch}},
       }},
      {"Görünüm",
       {
           MenuRow{"yenile", "Yenile", "CmdOrCtrl+R", RunScript{"location.reload()"}},
           MenuRow{"geri", "Geri", "CmdOrCtrl+[", RunScript{"history.back()"}},
           MenuRow{"ileri", "İleri", "CmdOrCtrl+]", RunScript{"history.forward()"}},
           separator,
           MenuRow{"buyut", "Yakınlaştır", "CmdOrCtrl+=", zoom_in},
           MenuRow{"kucult", "Uzaklaştır", "CmdOrCtrl+-", zoom_out},
           MenuRow{"gercek", "Gerçek Boyut", "CmdOrCtrl+0", reset_zoom},
       }},
      {"Git",
       {
           MenuRow{"git:/", "Pano", "CmdOrCtrl+1", GoTo{"/"}},
           MenuRow{"git:/musteriler", "Müşteriler", "CmdOrCtrl+2", GoTo{"/musteriler"}},
           MenuRow{"git:/policeler", "Poliçeler", "CmdOrCtrl+3", GoTo{"/policeler"}},
           MenuRow{"git:/policeler?durum=yaklasan", "Yaklaşan Yenilemeler", "CmdOrCtrl+Shift+3",
                   GoTo{"/policeler?durum=yaklasan"}},
           MenuRow{"git:/notlar", "Notlar", "CmdOrCtrl+4", GoTo{"/notlar"}},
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
           MenuRow{"site", "Morvellan Web Sitesi", "", open_website},
           MenuRow{"destek", "Destek: " + config.support_email, "", mail_support},
           separator,
           MenuRow{"guncelleme", "Güncellemeleri denetle…", "", request_update_check},
       }},
  };
}

// Predefined items and separators hold no MenuRow, so get_if gives null and they are passed over.
// Of duplicate identifiers the first in menu order wins. The pointer leads into `table` and is
// good only while that table lives unchanged.
const MenuRow* find_menu_row(const MenuTable& table, std::string_view id) {
  for (const auto& submenu : table)
    for (const auto& entry : submenu.entries)
      if (auto* row = std::get_if<MenuRow>(&entry); row && row->id == id) return row;
  return nullptr;
}

std::vector<platform::Submenu> app_menu(const ProgramConfig& config) {
  std::vector<platform::Submenu> menu;
  // The loop keeps the returned table alive until it ends, and nobody else sees it, so its strings
  // can be moved out.
  for (auto& submenu : app_menu_table(config)) {
    // The reference holds only until the next emplace_back on `menu`, which may move the submenus.
    auto& items = menu.emplace_back(std::move(submenu.label)).items;
    for (auto& entry : submenu.entries) {
      // The last branch takes whatever is neither a row nor predefined, so a new alternative in
      // MenuEntry would turn up as a separator.
      if (auto* row = std::get_if<MenuRow>(&entry))
        items.emplace_back(
            platform::CustomItem{std::move(row->id), std::move(row->label), std::move(row->shortcut)});
      else if (auto* predefined = std::get_if<platform::PredefinedItem>(&entry))
        items.emplace_back(*predefined);
      else
        items.emplace_back(platform::Separator{});
    }
  }
  return menu;
}

platform::Result<platform::Menu> build_app_menu(const ProgramConfig& config) {
  return platform::build_menu(app_menu(config));
}

}  // namespace morvellan
