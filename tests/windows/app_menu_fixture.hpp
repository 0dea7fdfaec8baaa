// The application's menu as the program describes it, and what a Windows menu bar must show of
// it: each item's text as the menu holds it (label, tab, shortcut), "" for a separator.
#pragma once

#include <string>
#include <vector>

#include "platform/desktop/menu.hpp"

namespace morvellan::test {

// Holds the same menu twice: app_menu_description() builds it from the platform's item types, and
// expected_menu_bar() spells out by hand the text a Windows menu bar must show for it. The two
// match by position, submenu for submenu and item for item, so an item added, moved or dropped in
// one needs the same change in the other.
inline constexpr const char* kSupportEmail = "destek@morvellan.example";

// A custom item is given as id, label and shortcut; the id has no place in the expected texts. An
// empty shortcut, as in the last submenu, means that the shown text has no tab either.
inline std::vector<platform::Submenu> app_menu_description() {
  using platform::CustomItem;
  using platform::PredefinedItem;
  // One constant serves for every separator, since the lists below copy their elements.
  constexpr platform::Separator separator;
  return {
      {"Dosya",
       {CustomItem{"yeni_pencere", "Yeni Pencere", "CmdOrCtrl+N"}, separator,
        CustomItem{"git:/musteriler/yeni", "Yeni Müşteri", "CmdOrCtrl+Shift+M"},
        CustomItem{"git:/policeler/yeni", "Yeni Poliçe", "CmdOrCtrl+Shift+P"}, separator,
        CustomItem{"tarayicida_ac", "Tarayıcıda Aç", "CmdOrCtrl+Shift+O"}, separator,
        CustomItem{"git:/ayarlar", "Ayarlar…", "CmdOrCtrl+,"}, separator, PredefinedItem::close_window,
        PredefinedItem::quit}},
      {"Düzen",
       {PredefinedItem::undo, PredefinedItem::redo, separator, PredefinedItem::cut, PredefinedItem::copy,
        PredefinedItem::paste, PredefinedItem::select_all, separator,
        CustomItem{"ara", "Ara", "CmdOrCtrl+F"}}},
      {"Görünüm",
       {CustomItem{"yenile", "Yenile", "CmdOrCtrl+R"}, CustomItem{"geri", "Geri", "CmdOrCtrl+["},
        CustomItem{"ileri", "İleri", "CmdOrCtrl+]"}, separator,
        CustomItem{"buyut", "Yakınlaştır", "CmdOrCtrl+="}, CustomItem{"kucult", "Uzaklaştır", "CmdOrCtrl+-"},
        CustomItem{"gercek", "Gerçek Boyut", "CmdOrCtrl+0"}}},
      {"Git",
       {CustomItem{"git:/", "Pano", "CmdOrCtrl+1"},
        CustomItem{"git:/musteriler", "Müşteriler", "CmdOrCtrl+2"},
        CustomItem{"git:/policeler", "Poliçeler", "CmdOrCtrl+3"},
        CustomItem{"git:/policeler?durum=yaklasan", "Yaklaşan Yenilemeler", "CmdOrCtrl+Shift+3"},
        CustomItem{"git:/notlar", "Notlar", "CmdOrCtrl+4"}}},
      {"Pencere",
       {PredefinedItem::minimize, PredefinedItem::maximize, separator, PredefinedItem::close_window}},
      {"Yardım",
       {CustomItem{"site", "Morvellan Web Sitesi", ""},
        CustomItem{"destek", std::string("Destek: ") + kSupportEmail, ""}, separator,
        CustomItem{"guncelleme", "Güncellemeleri denetle…", ""}}},
  };
}

struct ExpectedSubmenu {
  std::wstring label;
  // Separators take a place here too, so indexes agree with the description: "Yeni Müşteri" is
  // item 2 of the first submenu in both.
  std::vector<std::wstring> items;
};

// CmdOrCtrl turns into Ctrl: "CmdOrCtrl+Shift+M" is expected as "Ctrl+Shift+M" after the tab.
// Predefined items carry no text in the description, so their labels and shortcuts are stated only
// here. An & marks the access key that Windows underlines.
inline std::vector<ExpectedSubmenu> expected_menu_bar() {
  // The support address is written out again in the last submenu, so a change to kSupportEmail
  // must be repeated there.
  return {
      {L"Dosya",
       {L"Yeni Pencere\tCtrl+N", L"", L"Yeni Müşteri\tCtrl+Shift+M", L"Yeni Poliçe\tCtrl+Shift+P", L"",
        L"Tarayıcıda Aç\tCtrl+Shift+O", L"", L"Ayarlar\u2026\tCtrl+,", L"", L"Close\tCtrl+W",
        L"&Exit\tCtrl+Q"}},
      {L"Düzen",
       {L"Undo\tCtrl+Z", L"Redo\tCtrl+Shift+Z", L"", L"Cu&t\tCtrl+X", L"&Copy\tCtrl+C", L"&Paste\tCtrl+V",
        L"Select &All\tCtrl+A", L"", L"Ara\tCtrl+F"}},
      {L"Görünüm",
       {L"Yenile\tCtrl+R", L"Geri\tCtrl+[", L"İleri\tCtrl+]", L"", L"Yakınlaştır\tCtrl+=",
        L"Uzaklaştır\tCtrl+-", L"Gerçek Boyut\tCtrl+0"}},
      {L"Git",
       {L"Pano\tCtrl+1", L"Müşteriler\tCtrl+2", L"Poliçeler\tCtrl+3", L"Yaklaşan Yenilemeler\tCtrl+Shift+3",
        L"Notlar\tCtrl+4"}},
      {L"Pencere", {L"&Minimize", L"Ma&ximize", L"", L"Close\tCtrl+W"}},
      {L"Yardım",
       {L"Morvellan Web Sitesi", L"Destek: destek@morvellan.example", L"", L"Güncellemeleri denetle\u2026"}},
  };
}

}  // namespace morvellan::test
