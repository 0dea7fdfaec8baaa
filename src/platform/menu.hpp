// Menu service: builds the application's menu bar from a plain description, sets it on every
// window, carries out the predefined items and turns custom items and their shortcuts into menu
// events.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/gnesne.hpp"
#include "platform/hata.hpp"
#include "platform/kisayol.hpp"
#include "platform/uygulama.hpp"

typedef struct _GMenuModel GMenuModel;

namespace morvellan::platform {

// An item that sends a menu event with its identifier. `kisayol` in the notation of
// kisayol_coz; empty for none.
struct OzelOge {
  std::string kimlik;
  std::string etiket;
  std::string kisayol;
};

// Items whose label, shortcut and behaviour are the menu service's own.
enum class HazirOge {
  geri_al,
  yinele,
  kes,
  kopyala,
  yapistir,
  tumunu_sec,
  simge_durumuna_kucult,
  ekrani_kapla,
  pencereyi_kapat,
  cikis,
};

struct Ayirici {};

using MenuOgesi = std::variant<OzelOge, HazirOge, Ayirici>;

struct AltMenu {
  std::string etiket;
  std::vector<MenuOgesi> ogeler;
};

// The service's label of a predefined item; "&" marks its access key.
std::string_view hazir_oge_etiketi(HazirOge oge);

// Where a shortcut leads: an action of the application ("app.") or of the window ("win."),
// with the identifier as target for custom items.
struct KisayolBaglantisi {
  Kisayol kisayol;
  std::string eylem;
  std::optional<std::string> hedef;
};

// A built menu: the menu bar model and the shortcuts that the service itself acts on.
struct Menu {
  Nesne<GMenuModel> model;
  std::vector<KisayolBaglantisi> kisayollar;
};

// Builds the menu bar: submenus in order, each split into sections at the separators. Fails on
// a shortcut it can't read, an identifier or shortcut used twice, an empty label or section, or
// two access keys that collide within one menu. Needs no display.
Sonuc<Menu> menu_kur(const std::vector<AltMenu>& tanim);

// Sets the menu bar of the application (every window, also later ones shows it), the actions
// of the predefined items, and the key handling of the shortcuts in every panel window, where it
// runs before the web view. Call once, on the UI thread.
Sonuc<> uygulama_menusunu_ayarla(Uygulama uygulama, const Menu& menu);

// Adds a handler that receives, on the UI thread, the identifier of every custom item chosen in
// the menu or reached by its shortcut.
void menu_olayi_isleyicisi_ekle(Uygulama uygulama, std::function<void(Uygulama, std::string_view)> isleyici);

}  // namespace morvellan::platform
