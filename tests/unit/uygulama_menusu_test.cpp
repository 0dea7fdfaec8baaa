// The built menu bar, walked item by item as GTK will read it, against the menu as it must be.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "navigation/uygulama_menusu.hpp"
#include "yapilandirma_kaydi.hpp"

namespace {

using morvellan::platform::Ayirici;
using morvellan::platform::HazirOge;
using morvellan::platform::OzelOge;

// One row of a submenu as read back from the model; a separator is the boundary of a section.
struct Satir {
  // When true the other fields keep their empty defaults, as in the row that ayirici() builds;
  // alt_menuyu_oku pushes exactly that row between two sections.
  bool ayirici = false;
  std::string eylem;                // detailed action name, "app.menu" for custom items
  std::optional<std::string> hedef; // the identifier of a custom item
  std::string etiket;               // as GTK gets it ("_" marks the access key)
  // nullopt means the item has no "accel" attribute at all, which is different from an empty
  // string.
  std::optional<std::string> kisayol;
  // Compares every field, so a wrong target or a missing shortcut fails a row just as a wrong
  // label does.
  bool operator==(const Satir&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Satir.
// Without it a failed comparison would not show rows in this readable form.
void PrintTo(const Satir& s, std::ostream* o) {
  if (s.ayirici) {
    *o << "—";
    return;
  }
  *o << s.eylem << (s.hedef ? "(" + *s.hedef + ")" : "") << " \"" << s.etiket << "\" "
     << s.kisayol.value_or("-");
}

// The three builders fill Satir by position; a field added or moved in the struct has to be
// followed here.
Satir ayirici() { return {true, "", std::nullopt, "", std::nullopt}; }
// Custom items share the one action "app.menu" and are told apart only by their target, the
// identifier.
Satir ozel(std::string kimlik, std::string etiket, std::optional<std::string> kisayol) {
  return {false, "app.menu", std::move(kimlik), std::move(etiket), std::move(kisayol)};
}
// A predefined item is the reverse of a custom one: its own action name says what it does, so it
// has no target.
Satir hazir(std::string eylem, std::string etiket, std::optional<std::string> kisayol) {
  return {false, std::move(eylem), std::nullopt, std::move(etiket), std::move(kisayol)};
}

// Gives nullopt if the attribute is absent or is not a string. The "s" format makes GLib hand out
// a newly allocated copy, which is copied into the std::string and then freed here.
std::optional<std::string> metin_niteligi(GMenuModel* m, int i, const char* ad) {
  gchar* deger = nullptr;
  if (!g_menu_model_get_item_attribute(m, i, ad, "s", &deger)) return std::nullopt;
  std::string s(deger);
  g_free(deger);
  return s;
}

// Flattens a submenu into rows. The model has no separator items, only sections, so the boundaries
// become rows here: the sections of "Dosya" hold 1, 2, 1, 1 and 2 items, which read back as 7
// items and 4 separators, 11 rows.
std::vector<Satir> alt_menuyu_oku(GMenuModel* alt) {
  std::vector<Satir> satirlar;
  for (int b = 0; b < g_menu_model_get_n_items(alt); ++b) {
    // Returns a new reference, released at the end of the loop body, or null if the item has no
    // section link.
    GMenuModel* bolum = g_menu_model_get_item_link(alt, b, G_MENU_LINK_SECTION);
    // EXPECT and a continue, because the ASSERT macros return from a void function and this one
    // returns rows.
    EXPECT_NE(bolum, nullptr) << "item " << b << " of a submenu is not a section";
    if (!bolum) continue;
    // Put before each section but the first, whether or not the section has items; an empty
    // section would thus show up as a surplus separator and fail the comparison.
    if (b > 0) satirlar.push_back(ayirici());
    for (int i = 0; i < g_menu_model_get_n_items(bolum); ++i) {
      Satir s;
      // A missing action or label is read as an empty string, so it surfaces as a difference in
      // the row instead of ending the walk.
      s.eylem = metin_niteligi(bolum, i, G_MENU_ATTRIBUTE_ACTION).value_or("");
      s.etiket = metin_niteligi(bolum, i, G_MENU_ATTRIBUTE_LABEL).value_or("");
      s.kisayol = metin_niteligi(bolum, i, "accel");
      // With no expected type given, a target of any type is returned, and the next check can
      // report a wrong one. The string belongs to the variant, so it is copied into the row before
      // the unref.
      if (GVariant* hedef = g_menu_model_get_item_attribute_value(bolum, i, G_MENU_ATTRIBUTE_TARGET, nullptr)) {
        EXPECT_TRUE(g_variant_is_of_type(hedef, G_VARIANT_TYPE_STRING));
        s.hedef = g_variant_get_string(hedef, nullptr);
        g_variant_unref(hedef);
      }
      satirlar.push_back(std::move(s));
    }
    g_object_unref(bolum);
  }
  return satirlar;
}

// Doubles each underscore, since GTK shows "__" as one and takes a single one for an access key.
// The step of 2 jumps over the pair; a step of 0 or 1 would find the same pair again without end.
// In "ekip_1" the hit is at 4, the insert gives "ekip__1" and the search resumes at 6.
std::string alt_cizgileri_ikile(std::string s) {
  for (std::size_t i = 0; (i = s.find('_', i)) != std::string::npos; i += 2) s.insert(i, 1, '_');
  return s;
}

TEST(UygulamaMenusu, BuiltModelIsTheMenuItemByItem) {
  // Submenus, rows and separators are compared in order, so moving an item in the menu means
  // moving it here too.
  const std::vector<std::pair<std::string, std::vector<Satir>>> beklenen = {
      {"Dosya",
       {ozel("yeni_pencere", "Yeni Pencere", "<Primary>n"), ayirici(),
        ozel("git:/musteriler/yeni", "Yeni Müşteri", "<Primary><Shift>m"),
        ozel("git:/policeler/yeni", "Yeni Poliçe", "<Primary><Shift>p"), ayirici(),
        ozel("tarayicida_ac", "Tarayıcıda Aç", "<Primary><Shift>o"), ayirici(),
        ozel("git:/ayarlar", "Ayarlar\u2026", "<Primary>comma"), ayirici(),
        hazir("win.kapat", "Close", "<Primary>w"), hazir("app.cikis", "_Exit", "<Primary>q")}},
      {"Düzen",
       {hazir("win.geri-al", "Undo", "<Primary>z"), hazir("win.yinele", "Redo", "<Primary><Shift>z"), ayirici(),
        hazir("win.kes", "Cu_t", "<Primary>x"), hazir("win.kopyala", "_Copy", "<Primary>c"),
        hazir("win.yapistir", "_Paste", "<Primary>v"), hazir("win.tumunu-sec", "Select _All", "<Primary>a"),
        ayirici(), ozel("ara", "Ara", "<Primary>f")}},
      {"Görünüm",
       {ozel("yenile", "Yenile", "<Primary>r"), ozel("geri", "Geri", "<Primary>bracketleft"),
        ozel("ileri", "İleri", "<Primary>bracketright"), ayirici(),
        ozel("buyut", "Yakınlaştır", "<Primary>equal"), ozel("kucult", "Uzaklaştır", "<Primary>minus"),
        ozel("gercek", "Gerçek Boyut", "<Primary>0")}},
      {"Git",
       {ozel("git:/", "Pano", "<Primary>1"), ozel("git:/musteriler", "Müşteriler", "<Primary>2"),
        ozel("git:/policeler", "Poliçeler", "<Primary>3"),
        ozel("git:/policeler?durum=yaklasan", "Yaklaşan Yenilemeler", "<Primary><Shift>3"),
        ozel("git:/notlar", "Notlar", "<Primary>4")}},
      {"Pencere",
       {hazir("win.simge-durumuna-kucult", "_Minimize", std::nullopt),
        hazir("win.ekrani-kapla", "Ma_ximize", std::nullopt), ayirici(), hazir("win.kapat", "Close", "<Primary>w")}},
      {"Yardım",
       {ozel("site", "Morvellan Web Sitesi", std::nullopt),
        ozel("destek", alt_cizgileri_ikile("Destek: " + std::string(morvellan::kayit::destek_eposta)), std::nullopt),
        ayirici(), ozel("guncelleme", "Güncellemeleri denetle\u2026", std::nullopt)}},
  };

  auto menu = morvellan::uygulama_menusunu_kur();
  ASSERT_TRUE(menu) << menu.error().mesaj;
  // Borrowed from menu, which must outlive each use of cubuk.
  GMenuModel* cubuk = menu->model.get();
  // Fatal, because the loop runs over the model's count and uses it to index beklenen.
  ASSERT_EQ(g_menu_model_get_n_items(cubuk), static_cast<int>(beklenen.size()));
  for (int i = 0; i < g_menu_model_get_n_items(cubuk); ++i) {
    SCOPED_TRACE(beklenen[i].first);
    EXPECT_EQ(metin_niteligi(cubuk, i, G_MENU_ATTRIBUTE_LABEL), beklenen[i].first);
    GMenuModel* alt = g_menu_model_get_item_link(cubuk, i, G_MENU_LINK_SUBMENU);
    ASSERT_NE(alt, nullptr);
    auto satirlar = alt_menuyu_oku(alt);
    // The rows own copies of their strings, so the submenu can be released before they are
    // compared.
    g_object_unref(alt);
    EXPECT_EQ(satirlar, beklenen[i].second);
    // GTK turns the items' actions into detailed names; one it can't read is a broken item.
    for (const auto& s : satirlar) {
      // A separator row has an empty action, which would not pass as a valid name.
      if (!s.ayirici) {
        // Valid names hold only letters, digits, '-' and '.'. An identifier such as "git:/ayarlar"
        // would not pass, but it travels in the target and not in the action.
        EXPECT_TRUE(g_action_name_is_valid(s.eylem.c_str())) << s.eylem;
      }
    }
  }
}

TEST(UygulamaMenusu, OnlyWindowKeysAreTakenFromThePage) {
  auto menu = morvellan::uygulama_menusunu_kur();
  ASSERT_TRUE(menu) << menu.error().mesaj;
  // Every custom shortcut and close/quit; the editing keys stay with the web view.
  std::vector<std::string> alinan;
  // A custom shortcut is listed by its identifier, a predefined one by its action name.
  for (const auto& k : menu->kisayollar) alinan.push_back(k.hedef.value_or(k.eylem));
  // The order is that of the menu bar. "win.kapat" stands in both "Dosya" and "Pencere" but is
  // listed once, at its first place; custom items without a shortcut, such as "site", are absent.
  EXPECT_EQ(alinan, (std::vector<std::string>{
                        "yeni_pencere", "git:/musteriler/yeni", "git:/policeler/yeni", "tarayicida_ac",
                        "git:/ayarlar", "win.kapat", "app.cikis", "ara", "yenile", "geri", "ileri", "buyut",
                        "kucult", "gercek", "git:/", "git:/musteriler", "git:/policeler",
                        "git:/policeler?durum=yaklasan", "git:/notlar"}));
}

// Checks both levels, the submenu's title and the item's label: underscores are doubled in each,
// while '&' passes through unchanged. The empty shortcut must leave no "accel" attribute.
TEST(UygulamaMenusu, UnderscoresInCustomLabelsStayVisible) {
  auto menu = morvellan::platform::menu_kur({{"Yard_ım", {OzelOge{"destek", "Destek: ekip_1@ornek.tr & co", ""}}}});
  ASSERT_TRUE(menu) << menu.error().mesaj;
  GMenuModel* cubuk = menu->model.get();
  EXPECT_EQ(metin_niteligi(cubuk, 0, G_MENU_ATTRIBUTE_LABEL), "Yard__ım");
  GMenuModel* alt = g_menu_model_get_item_link(cubuk, 0, G_MENU_LINK_SUBMENU);
  ASSERT_NE(alt, nullptr);
  EXPECT_EQ(alt_menuyu_oku(alt), (std::vector<Satir>{ozel("destek", "Destek: ekip__1@ornek.tr & co", std::nullopt)}));
  g_object_unref(alt);
}

struct BozukMenu {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* ad;
  std::vector<morvellan::platform::AltMenu> tanim;
};

class BozukMenuler : public testing::TestWithParam<BozukMenu> {};

// Only failure and a non-empty message are checked, not which rule was broken. A row therefore
// proves its rule only while nothing else in its menu is wrong.
TEST_P(BozukMenuler, BuildFailsWithAMessage) {
  auto menu = morvellan::platform::menu_kur(GetParam().tanim);
  ASSERT_FALSE(menu);
  EXPECT_FALSE(menu.error().mesaj.empty());
}

// "ShortcutTwice" pairs "CmdOrCtrl+K" with "Ctrl+k": neither the modifier's spelling nor the
// letter's case makes two shortcuts different. "AccessKeysCollide" puts the copy item, whose label
// is "_Copy", twice in one submenu, so both would answer to the same access key; a separator
// between them doesn't help.
INSTANTIATE_TEST_SUITE_P(
    Tablo, BozukMenuler,
    testing::Values(
        BozukMenu{"IdentifierTwice", {{"A", {OzelOge{"x", "Bir", ""}}}, {"B", {OzelOge{"x", "İki", ""}}}}},
        BozukMenu{"ShortcutTwice",
                  {{"A", {OzelOge{"x", "Bir", "CmdOrCtrl+K"}, OzelOge{"y", "İki", "Ctrl+k"}}}}},
        BozukMenu{"ShortcutOfAPredefinedItem", {{"A", {HazirOge::kopyala, OzelOge{"x", "Bir", "CmdOrCtrl+C"}}}}},
        BozukMenu{"ShortcutWithoutCtrl", {{"A", {OzelOge{"x", "Bir", "Shift+K"}}}}},
        BozukMenu{"ShortcutWithAlt", {{"A", {OzelOge{"x", "Bir", "CmdOrCtrl+Alt+K"}}}}},
        BozukMenu{"ShortcutOnAFunctionKey", {{"A", {OzelOge{"x", "Bir", "CmdOrCtrl+F5"}}}}},
        BozukMenu{"ShortcutWithoutAKey", {{"A", {OzelOge{"x", "Bir", "CmdOrCtrl+Shift"}}}}},
        BozukMenu{"ShortcutWithShiftTwice", {{"A", {OzelOge{"x", "Bir", "CmdOrCtrl+Shift+Shift+K"}}}}},
        BozukMenu{"EmptyIdentifier", {{"A", {OzelOge{"", "Bir", ""}}}}},
        BozukMenu{"EmptyLabel", {{"A", {OzelOge{"x", "", ""}}}}},
        BozukMenu{"EmptySubmenuLabel", {{"", {OzelOge{"x", "Bir", ""}}}}},
        BozukMenu{"EmptySubmenu", {{"A", {}}}},
        BozukMenu{"LeadingSeparator", {{"A", {Ayirici{}, OzelOge{"x", "Bir", ""}}}}},
        BozukMenu{"DoubleSeparator", {{"A", {OzelOge{"x", "Bir", ""}, Ayirici{}, Ayirici{}, OzelOge{"y", "İki", ""}}}}},
        BozukMenu{"TrailingSeparator", {{"A", {OzelOge{"x", "Bir", ""}, Ayirici{}}}}},
        BozukMenu{"AccessKeysCollide", {{"A", {HazirOge::kopyala, Ayirici{}, HazirOge::kopyala}}}}),
    [](const testing::TestParamInfo<BozukMenu>& i) { return i.param.ad; });

// The counterpart of the "AccessKeysCollide" row: a repeated predefined item is accepted when the
// two stand in different submenus.
TEST(UygulamaMenusu, OnePredefinedItemMayStandInTwoMenus) {
  auto menu = morvellan::platform::menu_kur(
      {{"A", {HazirOge::pencereyi_kapat}}, {"B", {HazirOge::pencereyi_kapat, HazirOge::kopyala}}});
  ASSERT_TRUE(menu) << menu.error().mesaj;
  // Fatal, since the next line reads the first element.
  ASSERT_EQ(menu->kisayollar.size(), 1u);  // Ctrl+W once; the copy key stays with the page
  EXPECT_EQ(menu->kisayollar[0].eylem, "win.kapat");
}

}  // namespace
