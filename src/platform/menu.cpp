/*
 * Builds the application's menu bar from a declarative description and makes its items and
 * shortcuts work. menu_kur first checks the description and turns it into a Menu, a GTK menu model
 * plus the shortcuts to be taken from the page; uygulama_menusunu_ayarla then installs that on the
 * application and prepares present and later windows. Clicks reach their action through GTK, while
 * shortcuts go through a key handler on the window that looks them up in one shared read-only
 * table and activates the same action. Custom items all activate one application action, whose
 * string target tells the handlers added with menu_olayi_isleyicisi_ekle which item was chosen.
 */
#include "platform/menu.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <set>

namespace morvellan::platform {
namespace {

// The menu events of custom items: one application action with the identifier as its target.
constexpr const char* kMenuEylemi = "menu";
// Key of a marker on the GtkApplication object. Its presence is the only thing tested, and it
// makes a second uygulama_menusunu_ayarla fail rather than connect the key handlers twice.
constexpr const char* kDurumAnahtari = "morvellan-menu-ayarli";

struct HazirOgeBilgisi {
  std::string_view etiket;
  std::string_view eylem;  // detailed action name
  // nullopt shows no shortcut beside the item and reserves none.
  std::optional<Kisayol> kisayol;
  // Editing keys stay with the web view (the page sees them and they act on its selection);
  // the window keys are taken by the service before the page.
  bool tusu_alir;
};

// The action names must match the entries registered on the window ("win.") or the application
// ("app."). Labels use "&" marks that gtk_etiketi converts, and marks within one submenu must
// differ, so a new label needs a letter not used by items it may stand beside.
HazirOgeBilgisi bilgi(HazirOge oge) {
  switch (oge) {
    case HazirOge::geri_al: return {"Undo", "win.geri-al", Kisayol{false, 'z'}, false};
    case HazirOge::yinele: return {"Redo", "win.yinele", Kisayol{true, 'z'}, false};
    case HazirOge::kes: return {"Cu&t", "win.kes", Kisayol{false, 'x'}, false};
    case HazirOge::kopyala: return {"&Copy", "win.kopyala", Kisayol{false, 'c'}, false};
    case HazirOge::yapistir: return {"&Paste", "win.yapistir", Kisayol{false, 'v'}, false};
    case HazirOge::tumunu_sec: return {"Select &All", "win.tumunu-sec", Kisayol{false, 'a'}, false};
    case HazirOge::simge_durumuna_kucult: return {"&Minimize", "win.simge-durumuna-kucult", std::nullopt, false};
    case HazirOge::ekrani_kapla: return {"Ma&ximize", "win.ekrani-kapla", std::nullopt, false};
    case HazirOge::pencereyi_kapat: return {"Close", "win.kapat", Kisayol{false, 'w'}, true};
    case HazirOge::cikis: return {"&Exit", "app.cikis", Kisayol{false, 'q'}, true};
  }
  // Reached for a value outside the enumeration. The empty action name is the sign oge_ekle tests
  // to refuse the item.
  return {"", "", std::nullopt, false};
}

// GTK reads every menu label with "_" as the access-key mark: a literal "_" is doubled, and in
// the service's own labels "&" becomes that mark ("&&" a literal "&").
struct Etiket {
  std::string metin;
  // Lower-cased character after the first mark, so that "&C" and "&c" count as the same key when
  // oge_ekle looks for clashes.
  std::optional<gunichar> erisim_tusu;
};

// With erisim_isaretli, "Cu&t" becomes "Cu_t" with access key 't', and "A && B" becomes "A & B"
// with none. Without it, "&" is copied as it stands, so a caller's label never gains an access
// key. A "&" at the very end has nothing to mark and also stays literal.
Etiket gtk_etiketi(std::string_view etiket, bool erisim_isaretli) {
  Etiket e;
  for (std::size_t i = 0; i < etiket.size(); ++i) {
    char c = etiket[i];
    if (c == '_') {
      e.metin += "__";
    } else if (c == '&' && erisim_isaretli && i + 1 < etiket.size()) {
      if (etiket[i + 1] == '&') {
        e.metin += '&';
        // Skips the second "&" of the pair, which would otherwise be read as the start of a mark.
        ++i;
        continue;
      }
      e.metin += '_';
      if (!e.erisim_tusu) e.erisim_tusu = g_unichar_tolower(g_utf8_get_char_validated(etiket.data() + i + 1,
                                                                                   etiket.size() - i - 1));
    } else {
      e.metin += c;
    }
  }
  return e;
}

// State of one menu_kur run. It spans the whole bar, so identifiers and shortcuts are checked
// across submenus, not just within one. After an error the run is abandoned with everything
// collected so far.
struct Kurucu {
  Menu menu;
  std::set<std::string, std::less<>> kimlikler;
  // Every shortcut shown in the menu, with the action it belongs to.
  std::vector<std::pair<Kisayol, std::string>> gosterilen;

  // Reserves a shortcut for its owner and refuses it to a second one. An entry goes into
  // gosterilen even when alinir is false: Ctrl+C of the Copy item stays with the page, yet a
  // custom item asking for Ctrl+C still fails here. Only entries with alinir reach
  // menu.kisayollar, the list the key handler works from.
  Sonuc<> kisayol_ekle(const Kisayol& k, const std::string& sahibi, std::string_view eylem,
                       std::optional<std::string> hedef, bool alinir) {
    for (auto& [onceki, onceki_sahibi] : gosterilen) {
      if (!(onceki == k)) continue;
      if (onceki_sahibi == sahibi) return {};  // the same predefined item standing in two menus
      return hata("kısayol iki öğede kullanılıyor: " + gtk_hizlandiricisi(k));
    }
    gosterilen.emplace_back(k, sahibi);
    if (alinir) menu.kisayollar.push_back({k, std::string(eylem), std::move(hedef)});
    return {};
  }

  // Checks one item, builds it and appends it to the section. The append comes last, so a refused
  // item never enters the model. erisim_tuslari belongs to the submenu and spans its sections;
  // only predefined items add to it.
  Sonuc<> oge_ekle(GMenu* bolum, std::set<gunichar>& erisim_tuslari, const MenuOgesi& oge) {
    Nesne<GMenuItem> ogesi;
    std::optional<gunichar> erisim;
    std::string hizlandirici;
    if (auto* o = std::get_if<OzelOge>(&oge)) {
      if (o->kimlik.empty()) return hata("menü öğesinin kimliği boş");
      if (o->etiket.empty()) return hata("\"" + o->kimlik + "\" öğesinin etiketi boş");
      if (!kimlikler.insert(o->kimlik).second) return hata("menü kimliği iki kez kullanılıyor: " + o->kimlik);
      ogesi = Nesne<GMenuItem>::sahiplen(g_menu_item_new(gtk_etiketi(o->etiket, false).metin.c_str(), nullptr));
      // The menu item takes over the floating string variant, so nothing is released here. The
      // identifier travels as the target and comes back in menu_olayi.
      g_menu_item_set_action_and_target_value(ogesi.get(), (std::string("app.") + kMenuEylemi).c_str(),
                                              g_variant_new_string(o->kimlik.c_str()));
      if (!o->kisayol.empty()) {
        auto k = kisayol_coz(o->kisayol);
        if (!k) return std::unexpected(k.error());
        // The "menu:" prefix keeps custom owners apart from predefined ones, which are named by
        // their action. As identifiers are unique, two custom items can never share a shortcut.
        if (auto s = kisayol_ekle(*k, "menu:" + o->kimlik, std::string("app.") + kMenuEylemi, o->kimlik, true); !s)
          return s;
        hizlandirici = gtk_hizlandiricisi(*k);
      }
    } else {
      auto b = bilgi(std::get<HazirOge>(oge));
      if (b.eylem.empty()) return hata("bilinmeyen hazır menü öğesi");
      auto etiket = gtk_etiketi(b.etiket, true);
      erisim = etiket.erisim_tusu;
      ogesi = Nesne<GMenuItem>::sahiplen(g_menu_item_new(etiket.metin.c_str(), std::string(b.eylem).c_str()));
      if (b.kisayol) {
        if (auto s = kisayol_ekle(*b.kisayol, std::string(b.eylem), b.eylem, std::nullopt, b.tusu_alir); !s)
          return s;
        hizlandirici = gtk_hizlandiricisi(*b.kisayol);
      }
    }
    // Because the set covers one submenu, a marked predefined item such as "Cu&t" can stand in two
    // submenus but not twice in the same one.
    if (erisim && !erisim_tuslari.insert(*erisim).second)
      return hata("menüde iki öğe aynı erişim tuşunu kullanıyor");
    // Shown beside the label only; the keys themselves are handled by the service (see below).
    if (!hizlandirici.empty()) g_menu_item_set_attribute(ogesi.get(), "accel", "s", hizlandirici.c_str());
    g_menu_append_item(bolum, ogesi.get());
    return {};
  }
};

// ---- Predefined items -----------------------------------------------------------------------

WebKitWebView* web_gorunumu(gpointer pencere) {
  // The web view is expected as the window's direct child. If something else stands there the
  // result is null and the editing actions do nothing.
  GtkWidget* cocuk = gtk_bin_get_child(GTK_BIN(pencere));
  return cocuk && WEBKIT_IS_WEB_VIEW(cocuk) ? WEBKIT_WEB_VIEW(cocuk) : nullptr;
}

// One handler per editing command, chosen at compile time. A string literal can't be a template
// argument, hence the named constexpr arrays below.
template <const char* Komut>
void duzenle(GSimpleAction*, GVariant*, gpointer pencere) {
  if (auto* g = web_gorunumu(pencere)) webkit_web_view_execute_editing_command(g, Komut);
}

constexpr char kGeriAl[] = WEBKIT_EDITING_COMMAND_UNDO;
constexpr char kYinele[] = WEBKIT_EDITING_COMMAND_REDO;
constexpr char kKes[] = WEBKIT_EDITING_COMMAND_CUT;
constexpr char kKopyala[] = WEBKIT_EDITING_COMMAND_COPY;
constexpr char kYapistir[] = WEBKIT_EDITING_COMMAND_PASTE;
constexpr char kTumunuSec[] = WEBKIT_EDITING_COMMAND_SELECT_ALL;

void simge_durumuna_kucult(GSimpleAction*, GVariant*, gpointer pencere) { gtk_window_iconify(GTK_WINDOW(pencere)); }

void ekrani_kapla(GSimpleAction*, GVariant*, gpointer pencere) {
  // One item serves both directions: a maximized window is restored.
  if (gtk_window_is_maximized(GTK_WINDOW(pencere)))
    gtk_window_unmaximize(GTK_WINDOW(pencere));
  else
    gtk_window_maximize(GTK_WINDOW(pencere));
}

void kapat(GSimpleAction*, GVariant*, gpointer pencere) { gtk_window_close(GTK_WINDOW(pencere)); }

// Quitting closes every window as the user would, so each records its place on the way out;
// the application ends with the last one.
void cikis(GSimpleAction*, GVariant*, gpointer uygulama) {
  // The list belongs to the application and changes as windows close, so the loop walks a copy
  // that holds a reference to each window.
  GList* pencereler = g_list_copy_deep(gtk_application_get_windows(GTK_APPLICATION(uygulama)),
                                       [](gconstpointer p, gpointer) -> gpointer { return g_object_ref(G_OBJECT(p)); },
                                       nullptr);
  for (GList* l = pencereler; l; l = l->next) gtk_window_close(GTK_WINDOW(l->data));
  g_list_free_full(pencereler, g_object_unref);
}

// Actions without parameter or state. The handlers cast their last argument to a window, so the
// table must be registered with the window itself as user data.
const GActionEntry kPencereEylemleri[] = {
    {"geri-al", duzenle<kGeriAl>, nullptr, nullptr, nullptr, {}},
    {"yinele", duzenle<kYinele>, nullptr, nullptr, nullptr, {}},
    {"kes", duzenle<kKes>, nullptr, nullptr, nullptr, {}},
    {"kopyala", duzenle<kKopyala>, nullptr, nullptr, nullptr, {}},
    {"yapistir", duzenle<kYapistir>, nullptr, nullptr, nullptr, {}},
    {"tumunu-sec", duzenle<kTumunuSec>, nullptr, nullptr, nullptr, {}},
    {"simge-durumuna-kucult", simge_durumuna_kucult, nullptr, nullptr, nullptr, {}},
    {"ekrani-kapla", ekrani_kapla, nullptr, nullptr, nullptr, {}},
    {"kapat", kapat, nullptr, nullptr, nullptr, {}},
};

// ---- Shortcuts ------------------------------------------------------------------------------

struct KisayolDurumu {
  // Parallel to baglantilar: the index kisayol_bul finds here selects the binding there, so both
  // must be filled in the same order.
  std::vector<Kisayol> kisayollar;
  std::vector<KisayolBaglantisi> baglantilar;
};

// Runs on the window before the focused web view: a shortcut of the menu never reaches the
// page. GTK's own accelerators can't serve here, since they match the typed character and
// Ctrl+Shift+3 types "#" or "^".
gboolean tus_basildi(GtkWidget* pencere, GdkEventKey* olay, gpointer veri) {
  auto& durum = **static_cast<std::shared_ptr<const KisayolDurumu>*>(veri);
  TusBasimi b;
  b.ctrl = olay->state & GDK_CONTROL_MASK;
  b.shift = olay->state & GDK_SHIFT_MASK;
  b.altgr = olay->state & GDK_MOD5_MASK;
  b.baska = olay->state & (GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_HYPER_MASK | GDK_META_MASK);
  // Without Ctrl, or with Alt, Super, Hyper or Meta held, the key goes on to the page unexamined.
  if (!b.ctrl || b.baska) return FALSE;
  b.yazilan = olay->keyval;
  b.tus_kodu = olay->hardware_keycode;
  guint temel = 0;
  // Translates the physical key again with no modifiers but in the current layout group. On a US
  // layout Ctrl+Shift+3 arrives as "#", and this yields the "3" beneath it.
  gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gtk_widget_get_display(pencere)),
                                      olay->hardware_keycode, GdkModifierType{}, olay->group, &temel,
                                      nullptr, nullptr, nullptr);
  b.temel = temel;
  auto i = kisayol_bul(durum.kisayollar, b);
  if (!i) return FALSE;

  const auto& bag = durum.baglantilar[*i];
  std::string_view ad = bag.eylem;
  GActionGroup* grup = nullptr;
  // Both prefixes are four characters long, which the substr(4) below relies on: "win.kapat"
  // activates "kapat" on the window, "app.menu" activates "menu" on the application.
  if (ad.starts_with("app.")) {
    grup = G_ACTION_GROUP(gtk_window_get_application(GTK_WINDOW(pencere)));
  } else if (ad.starts_with("win.")) {
    grup = G_ACTION_GROUP(pencere);
  }
  if (!grup) return FALSE;
  std::string eylem(ad.substr(4));
  g_action_group_activate_action(grup, eylem.c_str(),
                                 bag.hedef ? g_variant_new_string(bag.hedef->c_str()) : nullptr);
  // TRUE ends the handling of the key, so the focused web view doesn't get it; the FALSE returns
  // above let it through.
  return TRUE;
}

void pencereyi_hazirla(GtkWindow* pencere, const std::shared_ptr<const KisayolDurumu>& durum) {
  // Dialogs of the application get neither the window actions nor the shortcuts.
  if (!GTK_IS_APPLICATION_WINDOW(pencere)) return;
  g_action_map_add_action_entries(G_ACTION_MAP(pencere), kPencereEylemleri, G_N_ELEMENTS(kPencereEylemleri),
                                  pencere);
  // The handler owns its own heap-allocated shared_ptr, deleted when the signal is disconnected or
  // the window goes. The table thus outlives the last window using it.
  g_signal_connect_data(pencere, "key-press-event", G_CALLBACK(tus_basildi),
                        new std::shared_ptr<const KisayolDurumu>(durum),
                        [](gpointer veri, GClosure*) { delete static_cast<std::shared_ptr<const KisayolDurumu>*>(veri); },
                        GConnectFlags{});
}

void pencere_eklendi(GtkApplication*, GtkWindow* pencere, gpointer veri) {
  pencereyi_hazirla(pencere, *static_cast<std::shared_ptr<const KisayolDurumu>*>(veri));
}

// GTK registers the "accel" attribute of every item as an application accelerator, and those
// run before the focused web view: Ctrl+C would never reach the page. The attribute stays for
// the label; the keys are decided by tus_basildi alone.
void hizlandiricilari_birak(GtkApplication* uygulama, GMenuModel* model) {
  // An empty list removes an action's accelerators. They are kept per action and target, so the
  // detailed name must include the target, as in "app.menu::ac" for the identifier "ac".
  const char* const hicbiri[] = {nullptr};
  for (int i = 0; i < g_menu_model_get_n_items(model); ++i) {
    gchar* eylem = nullptr;
    if (g_menu_model_get_item_attribute(model, i, "accel", "s", nullptr) &&
        g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_ACTION, "s", &eylem)) {
      GVariant* hedef = g_menu_model_get_item_attribute_value(model, i, G_MENU_ATTRIBUTE_TARGET, nullptr);
      GMetin ayrintili(g_action_print_detailed_name(eylem, hedef));
      if (ayrintili) gtk_application_set_accels_for_action(uygulama, ayrintili.get(), hicbiri);
      if (hedef) g_variant_unref(hedef);
    }
    g_free(eylem);
    // Items sit in sections inside submenus, so both kinds of link are followed down from the bar.
    for (const char* bag : {G_MENU_LINK_SUBMENU, G_MENU_LINK_SECTION})
      if (GMenuModel* alt = g_menu_model_get_item_link(model, i, bag)) {
        hizlandiricilari_birak(uygulama, alt);
        g_object_unref(alt);
      }
  }
}

// Finds or creates the shared action, so handlers may be added before or after the menu is set.
GSimpleAction* menu_eylemi(GtkApplication* uygulama) {
  if (auto* var = g_action_map_lookup_action(G_ACTION_MAP(uygulama), kMenuEylemi)) return G_SIMPLE_ACTION(var);
  auto eylem = Nesne<GSimpleAction>::sahiplen(g_simple_action_new(kMenuEylemi, G_VARIANT_TYPE_STRING));
  g_action_map_add_action(G_ACTION_MAP(uygulama), G_ACTION(eylem.get()));
  return eylem.get();  // the application holds it now
}

struct MenuIsleyicisi {
  Uygulama uygulama;
  std::function<void(Uygulama, std::string_view)> isleyici;
};

// The view points into the variant of this activation; a handler that keeps the identifier must
// copy it.
void menu_olayi(GSimpleAction*, GVariant* hedef, gpointer veri) {
  auto* m = static_cast<MenuIsleyicisi*>(veri);
  if (!hedef || !g_variant_is_of_type(hedef, G_VARIANT_TYPE_STRING)) return;
  gsize uzunluk = 0;
  const char* kimlik = g_variant_get_string(hedef, &uzunluk);
  m->isleyici(m->uygulama, std::string_view(kimlik, uzunluk));
}

}  // namespace

// The text still carries its "&" marks, as in "Cu&t".
std::string_view hazir_oge_etiketi(HazirOge oge) { return bilgi(oge).etiket; }

// Separators split a submenu into GTK sections, and an empty section is an error. That refuses a
// separator at the start or end, two in a row, and a submenu without items. An empty description
// gives an empty bar.
Sonuc<Menu> menu_kur(const std::vector<AltMenu>& tanim) {
  Kurucu k;
  auto cubuk = Nesne<GMenu>::sahiplen(g_menu_new());
  for (const auto& alt : tanim) {
    if (alt.etiket.empty()) return hata("alt menünün etiketi boş");
    auto menu = Nesne<GMenu>::sahiplen(g_menu_new());
    auto bolum = Nesne<GMenu>::sahiplen(g_menu_new());
    std::set<gunichar> erisim_tuslari;
    for (const auto& oge : alt.ogeler) {
      if (std::holds_alternative<Ayirici>(oge)) {
        if (g_menu_model_get_n_items(G_MENU_MODEL(bolum.get())) == 0)
          return hata("\"" + alt.etiket + "\" menüsünde boş bölüm");
        g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(bolum.get()));
        bolum = Nesne<GMenu>::sahiplen(g_menu_new());
        continue;
      }
      if (auto s = k.oge_ekle(bolum.get(), erisim_tuslari, oge); !s) return std::unexpected(s.error());
    }
    if (g_menu_model_get_n_items(G_MENU_MODEL(bolum.get())) == 0)
      return hata("\"" + alt.etiket + "\" menüsünde boş bölüm");
    g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(bolum.get()));
    g_menu_append_submenu(cubuk.get(), gtk_etiketi(alt.etiket, false).metin.c_str(), G_MENU_MODEL(menu.get()));
  }
  // Hands the bar's reference over to the menu instead of adding one.
  k.menu.model = Nesne<GMenuModel>::sahiplen(G_MENU_MODEL(cubuk.birak()));
  return std::move(k.menu);
}

Sonuc<> uygulama_menusunu_ayarla(Uygulama uygulama, const Menu& menu) {
  GtkApplication* gtk = uygulama.gtk();
  if (!gtk || !menu.model) return hata("menü ayarlanamadı: uygulama hazır değil");
  if (g_object_get_data(G_OBJECT(gtk), kDurumAnahtari)) return hata("uygulamanın menüsü zaten ayarlı");

  auto durum = std::make_shared<KisayolDurumu>();
  for (const auto& b : menu.kisayollar) {
    durum->kisayollar.push_back(b.kisayol);
    durum->baglantilar.push_back(b);
  }
  std::shared_ptr<const KisayolDurumu> sabit = durum;
  // Set only after the checks above, so a call refused for want of a model can be repeated.
  g_object_set_data(G_OBJECT(gtk), kDurumAnahtari, GINT_TO_POINTER(1));

  menu_eylemi(gtk);
  const GActionEntry uygulama_eylemleri[] = {{"cikis", cikis, nullptr, nullptr, nullptr, {}}};
  g_action_map_add_action_entries(G_ACTION_MAP(gtk), uygulama_eylemleri, 1, gtk);
  gtk_application_set_menubar(gtk, menu.model.get());
  // Must follow gtk_application_set_menubar, which registers the accelerators this removes.
  hizlandiricilari_birak(gtk, menu.model.get());

  // Present windows are prepared here and later ones by "window-added", so a window gets its key
  // handler once.
  for (GList* l = gtk_application_get_windows(gtk); l; l = l->next) pencereyi_hazirla(GTK_WINDOW(l->data), sabit);
  g_signal_connect_data(gtk, "window-added", G_CALLBACK(pencere_eklendi),
                        new std::shared_ptr<const KisayolDurumu>(sabit),
                        [](gpointer veri, GClosure*) { delete static_cast<std::shared_ptr<const KisayolDurumu>*>(veri); },
                        GConnectFlags{});
  return {};
}

// Handlers add up: each call connects another one, and a choice in the menu runs them in the order
// they were added. The record is freed with its connection. Without a GtkApplication the call does
// nothing.
void menu_olayi_isleyicisi_ekle(Uygulama uygulama, std::function<void(Uygulama, std::string_view)> isleyici) {
  GtkApplication* gtk = uygulama.gtk();
  if (!gtk) return;
  auto* eylem = menu_eylemi(gtk);
  g_signal_connect_data(eylem, "activate", G_CALLBACK(menu_olayi),
                        new MenuIsleyicisi{std::move(uygulama), std::move(isleyici)},
                        [](gpointer veri, GClosure*) { delete static_cast<MenuIsleyicisi*>(veri); }, GConnectFlags{});
}

}  // namespace morvellan::platform
