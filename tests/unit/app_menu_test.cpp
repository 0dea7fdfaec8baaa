// The built menu bar, walked item by item as GTK will read it, against the menu as it must be.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gtk/desktop/menu.hpp"
#include "lib/config.hpp"
#include "navigation/app_menu.hpp"

namespace {

// This build's configuration, built as start-up builds it.
const morvellan::ProgramConfig& config() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid in
  // every test.
  static const morvellan::ProgramConfig program = morvellan::build_config().program;
  return program;
}

using morvellan::platform::CustomItem;
using morvellan::platform::PredefinedItem;
using morvellan::platform::Separator;

// One row of a submenu as read back from the model; a separator is the boundary of a section.
struct Row {
  bool separator = false;
  std::string action;                 // detailed action name, "app.menu" for custom items
  std::optional<std::string> target;  // the identifier of a custom item
  std::string label;                  // as GTK gets it ("_" marks the access key)
  std::optional<std::string> shortcut;
  // Compares all five fields, which lets a test compare whole submenus as vectors and catch a
  // change in any attribute or in the order.
  bool operator==(const Row&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages. The search
// item prints as app.menu(ara) "Ara" <Primary>f, and a missing shortcut as a hyphen.
void PrintTo(const Row& s, std::ostream* o) {
  if (s.separator) {
    *o << "—";
    return;
  }
  *o << s.action << (s.target ? "(" + *s.target + ")" : "") << " \"" << s.label << "\" "
     << s.shortcut.value_or("-");
}

// This and the two helpers below fill Row by position, so a change in the order of its fields must
// be made here too.
Row separator() { return {true, "", std::nullopt, "", std::nullopt}; }
// Custom items share the one action app.menu and differ only in the target, which carries their
// identifier.
Row custom(std::string id, std::string label, std::optional<std::string> shortcut) {
  return {false, "app.menu", std::move(id), std::move(label), std::move(shortcut)};
}
// Predefined items have an action of their own and therefore no target.
Row stock(std::string action, std::string label, std::optional<std::string> shortcut) {
  return {false, std::move(action), std::nullopt, std::move(label), std::move(shortcut)};
}

// Gives nullopt both when the attribute is missing and when it isn't a string. The "s" format
// hands back an allocated copy, so it is freed once the std::string has taken the text.
std::optional<std::string> string_attribute(GMenuModel* m, int i, const char* name) {
  gchar* value = nullptr;
  if (!g_menu_model_get_item_attribute(m, i, name, "s", &value)) return std::nullopt;
  std::string s(value);
  g_free(value);
  return s;
}

// Flattens a submenu into rows. The model has no separator items: each group is a section, and a
// separator row is added before every section but the first, so three sections give two
// separators.
std::vector<Row> read_submenu(GMenuModel* submenu) {
  std::vector<Row> rows;
  for (int b = 0; b < g_menu_model_get_n_items(submenu); ++b) {
    GMenuModel* section = g_menu_model_get_item_link(submenu, b, G_MENU_LINK_SECTION);
    EXPECT_NE(section, nullptr) << "item " << b << " of a submenu is not a section";
    // EXPECT_NE records the failure but doesn't stop, so the null section has to be skipped here.
    if (!section) continue;
    if (b > 0) rows.push_back(separator());
    for (int i = 0; i < g_menu_model_get_n_items(section); ++i) {
      Row s;
      // A missing action or label becomes an empty string, which then shows up as a difference
      // from the expected row.
      s.action = string_attribute(section, i, G_MENU_ATTRIBUTE_ACTION).value_or("");
      s.label = string_attribute(section, i, G_MENU_ATTRIBUTE_LABEL).value_or("");
      s.shortcut = string_attribute(section, i, "accel");
      // No type is asked for, so a target of the wrong type is still returned and reported by the
      // check below instead of looking absent.
      if (GVariant* target =
              g_menu_model_get_item_attribute_value(section, i, G_MENU_ATTRIBUTE_TARGET, nullptr)) {
        EXPECT_TRUE(g_variant_is_of_type(target, G_VARIANT_TYPE_STRING));
        s.target = g_variant_get_string(target, nullptr);
        // The getter returned a reference of our own; the string was copied into the row before it
        // is released.
        g_variant_unref(target);
      }
      rows.push_back(std::move(s));
    }
    // The link getter also gives its caller a reference, released here once the section's items
    // have been read.
    g_object_unref(section);
  }
  return rows;
}

std::string double_underscores(std::string s) {
  // Stepping by two passes the inserted underscore and the original one; a smaller step would find
  // the same one again without end. "a_b" is found at 1, becomes "a__b", and the search goes on
  // from 3.
  for (std::size_t i = 0; (i = s.find('_', i)) != std::string::npos; i += 2) s.insert(i, 1, '_');
  return s;
}

TEST(AppMenu, BuiltModelIsTheMenuItemByItem) {
  // Custom labels have no access key here, while most predefined ones bring their own underscore,
  // as in "Cu_t". The support address comes from the configuration, so its underscores are doubled
  // to match the escaped label.
  const std::vector<std::pair<std::string, std::vector<Row>>> expected = {
      {"Dosya",
       {custom("yeni_pencere", "Yeni Pencere", "<Primary>n"), separator(),
        custom("git:/musteriler/yeni", "Yeni Müşteri", "<Primary><Shift>m"),
        custom("git:/policeler/yeni", "Yeni Poliçe", "<Primary><Shift>p"), separator(),
        custom("tarayicida_ac", "Tarayıcıda Aç", "<Primary><Shift>o"), separator(),
        custom("git:/ayarlar", "Ayarlar\u2026", "<Primary>comma"), separator(),
        stock("win.close", "Close", "<Primary>w"), stock("app.quit", "_Exit", "<Primary>q")}},
      {"Düzen",
       {stock("win.undo", "Undo", "<Primary>z"), stock("win.redo", "Redo", "<Primary><Shift>z"), separator(),
        stock("win.cut", "Cu_t", "<Primary>x"), stock("win.copy", "_Copy", "<Primary>c"),
        stock("win.paste", "_Paste", "<Primary>v"), stock("win.select-all", "Select _All", "<Primary>a"),
        separator(), custom("ara", "Ara", "<Primary>f")}},
      {"Görünüm",
       {custom("yenile", "Yenile", "<Primary>r"), custom("geri", "Geri", "<Primary>bracketleft"),
        custom("ileri", "İleri", "<Primary>bracketright"), separator(),
        custom("buyut", "Yakınlaştır", "<Primary>equal"), custom("kucult", "Uzaklaştır", "<Primary>minus"),
        custom("gercek", "Gerçek Boyut", "<Primary>0")}},
      {"Git",
       {custom("git:/", "Pano", "<Primary>1"), custom("git:/musteriler", "Müşteriler", "<Primary>2"),
        custom("git:/policeler", "Poliçeler", "<Primary>3"),
        custom("git:/policeler?durum=yaklasan", "Yaklaşan Yenilemeler", "<Primary><Shift>3"),
        custom("git:/notlar", "Notlar", "<Primary>4")}},
      {"Pencere",
       {stock("win.minimize", "_Minimize", std::nullopt), stock("win.maximize", "Ma_ximize", std::nullopt),
        separator(), stock("win.close", "Close", "<Primary>w")}},
      {"Yardım",
       {custom("site", "Morvellan Web Sitesi", std::nullopt),
        custom("destek", double_underscores("Destek: " + config().support_email), std::nullopt), separator(),
        custom("guncelleme", "Güncellemeleri denetle\u2026", std::nullopt)}},
  };

  auto menu = morvellan::build_app_menu(config());
  ASSERT_TRUE(menu) << menu.error().message;
  auto model = morvellan::platform::menu_model(*menu);
  GMenuModel* menubar = model.get();
  // Fatal on purpose: the loop below indexes expected by the model's item number.
  ASSERT_EQ(g_menu_model_get_n_items(menubar), static_cast<int>(expected.size()));
  for (int i = 0; i < g_menu_model_get_n_items(menubar); ++i) {
    SCOPED_TRACE(expected[i].first);
    EXPECT_EQ(string_attribute(menubar, i, G_MENU_ATTRIBUTE_LABEL), expected[i].first);
    GMenuModel* submenu = g_menu_model_get_item_link(menubar, i, G_MENU_LINK_SUBMENU);
    ASSERT_NE(submenu, nullptr);
    auto rows = read_submenu(submenu);
    // The rows hold copies of all they need, so the submenu can be released before the comparison.
    g_object_unref(submenu);
    EXPECT_EQ(rows, expected[i].second);
    // GTK turns the items' actions into detailed names; one it can't read is a broken item.
    for (const auto& s : rows) {
      // Separator rows have an empty action, which would not count as a valid name.
      if (!s.separator) {
        EXPECT_TRUE(g_action_name_is_valid(s.action.c_str())) << s.action;
      }
    }
  }
}

TEST(AppMenu, OnlyWindowKeysAreTakenFromThePage) {
  auto menu = morvellan::build_app_menu(config());
  ASSERT_TRUE(menu) << menu.error().message;
  // Every custom shortcut and close/quit; the editing keys stay with the web view.
  std::vector<std::string> taken;
  // For a custom item item() gives the identifier, for a predefined one the action name, as the
  // list below shows.
  for (const auto& k : menu->shortcuts) taken.push_back(morvellan::platform::shortcut_action(k).item());
  // The order is that of the menus. win.close stands in both Dosya and Pencere but is listed once,
  // at its first place; undo, redo, cut, copy, paste and select-all are absent.
  EXPECT_EQ(taken, (std::vector<std::string>{"yeni_pencere", "git:/musteriler/yeni", "git:/policeler/yeni",
                                             "tarayicida_ac", "git:/ayarlar", "win.close", "app.quit", "ara",
                                             "yenile", "geri", "ileri", "buyut", "kucult", "gercek", "git:/",
                                             "git:/musteriler", "git:/policeler",
                                             "git:/policeler?durum=yaklasan", "git:/notlar"}));
}

TEST(AppMenu, UnderscoresInCustomLabelsStayVisible) {
  // The empty third field means no shortcut and is read back as nullopt. Underscores are doubled
  // in the submenu's label as well as the item's, while the ampersand passes through unchanged.
  auto menu = morvellan::platform::build_menu(
      {{"Yard_ım", {CustomItem{"destek", "Destek: ekip_1@ornek.tr & co", ""}}}});
  ASSERT_TRUE(menu) << menu.error().message;
  auto model = morvellan::platform::menu_model(*menu);
  GMenuModel* menubar = model.get();
  EXPECT_EQ(string_attribute(menubar, 0, G_MENU_ATTRIBUTE_LABEL), "Yard__ım");
  GMenuModel* submenu = g_menu_model_get_item_link(menubar, 0, G_MENU_LINK_SUBMENU);
  ASSERT_NE(submenu, nullptr);
  EXPECT_EQ(read_submenu(submenu),
            (std::vector<Row>{custom("destek", "Destek: ekip__1@ornek.tr & co", std::nullopt)}));
  g_object_unref(submenu);
}

struct BadMenu {
  const char* name;
  std::vector<morvellan::platform::Submenu> spec;
};

class BadMenus : public testing::TestWithParam<BadMenu> {};

// The failure is asserted first, because error() is only meaningful once the build has failed.
TEST_P(BadMenus, BuildFailsWithAMessage) {
  auto menu = morvellan::platform::build_menu(GetParam().spec);
  ASSERT_FALSE(menu);
  EXPECT_FALSE(menu.error().message.empty());
}

// Each row's name becomes part of a test name, so it must be unique and made of letters and
// digits. ShortcutTwice spells one key in two ways, "CmdOrCtrl+K" and "Ctrl+k", so shortcuts must
// be compared after parsing, not as text. ShortcutOfAPredefinedItem shows that the copy key is
// reserved although it is never taken from the page.
INSTANTIATE_TEST_SUITE_P(
    Table, BadMenus,
    testing::Values(
        BadMenu{"IdentifierTwice",
                {{"A", {CustomItem{"x", "Bir", ""}}}, {"B", {CustomItem{"x", "İki", ""}}}}},
        BadMenu{"ShortcutTwice",
                {{"A", {CustomItem{"x", "Bir", "CmdOrCtrl+K"}, CustomItem{"y", "İki", "Ctrl+k"}}}}},
        BadMenu{"ShortcutOfAPredefinedItem",
                {{"A", {PredefinedItem::copy, CustomItem{"x", "Bir", "CmdOrCtrl+C"}}}}},
        BadMenu{"ShortcutWithoutCtrl", {{"A", {CustomItem{"x", "Bir", "Shift+K"}}}}},
        BadMenu{"ShortcutWithAlt", {{"A", {CustomItem{"x", "Bir", "CmdOrCtrl+Alt+K"}}}}},
        BadMenu{"ShortcutOnAFunctionKey", {{"A", {CustomItem{"x", "Bir", "CmdOrCtrl+F5"}}}}},
        BadMenu{"ShortcutWithoutAKey", {{"A", {CustomItem{"x", "Bir", "CmdOrCtrl+Shift"}}}}},
        BadMenu{"ShortcutWithShiftTwice", {{"A", {CustomItem{"x", "Bir", "CmdOrCtrl+Shift+Shift+K"}}}}},
        BadMenu{"EmptyIdentifier", {{"A", {CustomItem{"", "Bir", ""}}}}},
        BadMenu{"EmptyLabel", {{"A", {CustomItem{"x", "", ""}}}}},
        BadMenu{"EmptySubmenuLabel", {{"", {CustomItem{"x", "Bir", ""}}}}},
        BadMenu{"EmptySubmenu", {{"A", {}}}},
        BadMenu{"LeadingSeparator", {{"A", {Separator{}, CustomItem{"x", "Bir", ""}}}}},
        BadMenu{"DoubleSeparator",
                {{"A", {CustomItem{"x", "Bir", ""}, Separator{}, Separator{}, CustomItem{"y", "İki", ""}}}}},
        BadMenu{"TrailingSeparator", {{"A", {CustomItem{"x", "Bir", ""}, Separator{}}}}},
        BadMenu{"AccessKeysCollide", {{"A", {PredefinedItem::copy, Separator{}, PredefinedItem::copy}}}}),
    [](const testing::TestParamInfo<BadMenu>& i) { return i.param.name; });

// Counterpart of the IdentifierTwice and AccessKeysCollide rows: a custom identifier may not
// repeat across menus and copy may not repeat within one, but a predefined item may appear in two
// separate menus.
TEST(AppMenu, OnePredefinedItemMayStandInTwoMenus) {
  auto menu = morvellan::platform::build_menu(
      {{"A", {PredefinedItem::close_window}}, {"B", {PredefinedItem::close_window, PredefinedItem::copy}}});
  ASSERT_TRUE(menu) << menu.error().message;
  // Fatal because the next line reads the first element.
  ASSERT_EQ(menu->shortcuts.size(), 1u);  // Ctrl+W once; the copy key stays with the page
  EXPECT_EQ(morvellan::platform::shortcut_action(menu->shortcuts[0]).action, "win.close");
}

}  // namespace
