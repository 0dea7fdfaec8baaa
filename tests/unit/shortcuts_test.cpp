// Shortcut notation, and which menu item a key press means on the US and Turkish layouts.
// The presses are written as X reports them: the keyval typed, the keyval of the bare key in the
// active layout, the evdev keycode (+8) and the modifiers.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gtk/desktop/accelerator.hpp"
#include "gtk/desktop/menu.hpp"
#include "lib/config.hpp"
#include "navigation/app_menu.hpp"
#include "platform/desktop/shortcuts.hpp"

namespace {

using morvellan::platform::gtk_accelerator;
using morvellan::platform::KeyInput;
using morvellan::platform::match_shortcut;
using morvellan::platform::parse_shortcut;
using morvellan::platform::Shortcut;

struct Notation {
  const char* text;
  std::optional<Shortcut> shortcut;  // nothing: must not parse
  const char* gtk;
};

class ShortcutNotation : public testing::TestWithParam<Notation> {};

TEST_P(ShortcutNotation, ReadsOrRefuses) {
  auto k = parse_shortcut(GetParam().text);
  if (!GetParam().shortcut) {
    EXPECT_FALSE(k) << GetParam().text;
    return;
  }
  ASSERT_TRUE(k) << k.error().message;
  EXPECT_EQ(*k, *GetParam().shortcut);
  EXPECT_EQ(gtk_accelerator(*k), GetParam().gtk);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShortcutNotation,
    testing::Values(Notation{"CmdOrCtrl+N", Shortcut{false, 'n'}, "<Primary>n"},
                    Notation{"CmdOrCtrl+Shift+3", Shortcut{true, '3'}, "<Primary><Shift>3"},
                    Notation{"Shift+CmdOrCtrl+M", Shortcut{true, 'm'}, "<Primary><Shift>m"},
                    Notation{"CmdOrCtrl+,", Shortcut{false, ','}, "<Primary>comma"},
                    Notation{"CmdOrCtrl+-", Shortcut{false, '-'}, "<Primary>minus"},
                    Notation{"CmdOrCtrl+=", Shortcut{false, '='}, "<Primary>equal"},
                    Notation{"CmdOrCtrl+[", Shortcut{false, '['}, "<Primary>bracketleft"},
                    Notation{"CmdOrCtrl+]", Shortcut{false, ']'}, "<Primary>bracketright"},
                    Notation{"Control+f", Shortcut{false, 'f'}, "<Primary>f"},
                    Notation{"CmdOrCtrl++", std::nullopt, ""}, Notation{"CmdOrCtrl+", std::nullopt, ""},
                    Notation{"N", std::nullopt, ""}, Notation{"Alt+N", std::nullopt, ""},
                    Notation{"CmdOrCtrl+Alt+N", std::nullopt, ""}, Notation{"CmdOrCtrl+F1", std::nullopt, ""},
                    Notation{"CmdOrCtrl+ğ", std::nullopt, ""},
                    Notation{"CmdOrCtrl+CmdOrCtrl+N", std::nullopt, ""}, Notation{"", std::nullopt, ""}));

// Modifiers of a press.
enum Mod : unsigned { NONE = 0, CTRL = 1, SHIFT = 2, ALTGR = 4, ALT = 8 };

struct Press {
  const char* name;
  unsigned mods;
  guint typed;
  guint base;
  std::uint16_t code;
  const char* expected;  // identifier or action; "" for a press that stays with the page
};

KeyInput press(const Press& b) {
  return {(b.mods & CTRL) != 0,
          (b.mods & SHIFT) != 0,
          (b.mods & ALTGR) != 0,
          (b.mods & ALT) != 0,
          b.typed,
          b.base,
          b.code};
}

class KeyMapping : public testing::TestWithParam<Press> {
 protected:
  static void SetUpTestSuite() {
    auto menu = morvellan::build_app_menu(morvellan::build_config().program);
    ASSERT_TRUE(menu) << menu.error().message;
    for (const auto& k : menu->shortcuts) {
      shortcuts_.push_back(k.shortcut);
      targets_.push_back(morvellan::platform::shortcut_action(k).item());
    }
  }
  static inline std::vector<Shortcut> shortcuts_;
  static inline std::vector<std::string> targets_;
};

TEST_P(KeyMapping, PressMeansItem) {
  auto i = match_shortcut(shortcuts_, press(GetParam()));
  EXPECT_EQ(i ? targets_[*i] : std::string(), GetParam().expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Us, KeyMapping,
    testing::Values(
        Press{"CtrlN", CTRL, GDK_KEY_n, GDK_KEY_n, 57, "yeni_pencere"},
        Press{"CtrlShiftN", CTRL | SHIFT, GDK_KEY_N, GDK_KEY_n, 57, ""},
        Press{"N", NONE, GDK_KEY_n, GDK_KEY_n, 57, ""},
        Press{"AltCtrlN", CTRL | ALT, GDK_KEY_n, GDK_KEY_n, 57, ""},
        Press{"CtrlShiftM", CTRL | SHIFT, GDK_KEY_M, GDK_KEY_m, 58, "git:/musteriler/yeni"},
        Press{"CtrlShiftP", CTRL | SHIFT, GDK_KEY_P, GDK_KEY_p, 33, "git:/policeler/yeni"},
        Press{"CtrlShiftO", CTRL | SHIFT, GDK_KEY_O, GDK_KEY_o, 32, "tarayicida_ac"},
        Press{"CtrlO", CTRL, GDK_KEY_o, GDK_KEY_o, 32, ""},
        Press{"CtrlComma", CTRL, GDK_KEY_comma, GDK_KEY_comma, 59, "git:/ayarlar"},
        Press{"CtrlF", CTRL, GDK_KEY_f, GDK_KEY_f, 41, "ara"},
        Press{"CtrlFCapsLock", CTRL, GDK_KEY_F, GDK_KEY_f, 41, "ara"},
        Press{"CtrlR", CTRL, GDK_KEY_r, GDK_KEY_r, 27, "yenile"},
        Press{"CtrlBracketLeft", CTRL, GDK_KEY_bracketleft, GDK_KEY_bracketleft, 34, "geri"},
        Press{"CtrlBracketRight", CTRL, GDK_KEY_bracketright, GDK_KEY_bracketright, 35, "ileri"},
        Press{"CtrlShiftBracketLeft", CTRL | SHIFT, GDK_KEY_braceleft, GDK_KEY_bracketleft, 34, ""},
        Press{"CtrlEqual", CTRL, GDK_KEY_equal, GDK_KEY_equal, 21, "buyut"},
        Press{"CtrlShiftEqual", CTRL | SHIFT, GDK_KEY_plus, GDK_KEY_equal, 21, ""},
        Press{"CtrlMinus", CTRL, GDK_KEY_minus, GDK_KEY_minus, 20, "kucult"},
        Press{"Ctrl0", CTRL, GDK_KEY_0, GDK_KEY_0, 19, "gercek"},
        Press{"CtrlShift0", CTRL | SHIFT, GDK_KEY_parenright, GDK_KEY_0, 19, ""},
        Press{"Ctrl1", CTRL, GDK_KEY_1, GDK_KEY_1, 10, "git:/"},
        Press{"Ctrl2", CTRL, GDK_KEY_2, GDK_KEY_2, 11, "git:/musteriler"},
        Press{"Ctrl3", CTRL, GDK_KEY_3, GDK_KEY_3, 12, "git:/policeler"},
        Press{"CtrlShift3", CTRL | SHIFT, GDK_KEY_numbersign, GDK_KEY_3, 12, "git:/policeler?durum=yaklasan"},
        Press{"Ctrl4", CTRL, GDK_KEY_4, GDK_KEY_4, 13, "git:/notlar"},
        Press{"Ctrl5", CTRL, GDK_KEY_5, GDK_KEY_5, 14, ""},
        Press{"CtrlW", CTRL, GDK_KEY_w, GDK_KEY_w, 25, "win.close"},
        Press{"CtrlQ", CTRL, GDK_KEY_q, GDK_KEY_q, 24, "app.quit"},
        Press{"CtrlC", CTRL, GDK_KEY_c, GDK_KEY_c, 54, ""},
        Press{"CtrlV", CTRL, GDK_KEY_v, GDK_KEY_v, 55, ""},
        Press{"CtrlA", CTRL, GDK_KEY_a, GDK_KEY_a, 38, ""},
        Press{"CtrlX", CTRL, GDK_KEY_x, GDK_KEY_x, 53, ""},
        Press{"CtrlZ", CTRL, GDK_KEY_z, GDK_KEY_z, 52, ""},
        Press{"CtrlShiftZ", CTRL | SHIFT, GDK_KEY_Z, GDK_KEY_z, 52, ""}),
    [](const testing::TestParamInfo<Press>& i) { return i.param.name; });

// Turkish Q: "=" is Shift+0, "[" and "]" AltGr+8 and AltGr+9, "-" where US has "=", "," at the
// backslash key; ğ, ü and ö sit where US has "[", "]" and ",".
INSTANTIATE_TEST_SUITE_P(
    Turkish, KeyMapping,
    testing::Values(
        Press{"CtrlN", CTRL, GDK_KEY_n, GDK_KEY_n, 57, "yeni_pencere"},
        Press{"CtrlShiftM", CTRL | SHIFT, GDK_KEY_M, GDK_KEY_m, 58, "git:/musteriler/yeni"},
        Press{"Ctrl3", CTRL, GDK_KEY_3, GDK_KEY_3, 12, "git:/policeler"},
        Press{"CtrlShift3", CTRL | SHIFT, GDK_KEY_asciicircum, GDK_KEY_3, 12, "git:/policeler?durum=yaklasan"},
        Press{"CtrlAltGr3", CTRL | ALTGR, GDK_KEY_numbersign, GDK_KEY_3, 12, ""},
        Press{"Ctrl0", CTRL, GDK_KEY_0, GDK_KEY_0, 19, "gercek"},
        Press{"CtrlShift0Equal", CTRL | SHIFT, GDK_KEY_equal, GDK_KEY_0, 19, "buyut"},
        Press{"CtrlAltGr0", CTRL | ALTGR, GDK_KEY_braceright, GDK_KEY_0, 19, ""},
        Press{"CtrlMinus", CTRL, GDK_KEY_minus, GDK_KEY_minus, 21, "kucult"},
        Press{"CtrlShiftMinus", CTRL | SHIFT, GDK_KEY_underscore, GDK_KEY_minus, 21, ""},
        Press{"CtrlAsteriskAtUsMinus", CTRL, GDK_KEY_asterisk, GDK_KEY_asterisk, 20, "kucult"},
        Press{"CtrlAltGr8BracketLeft", CTRL | ALTGR, GDK_KEY_bracketleft, GDK_KEY_8, 17, "geri"},
        Press{"CtrlAltGr9BracketRight", CTRL | ALTGR, GDK_KEY_bracketright, GDK_KEY_9, 18, "ileri"},
        Press{"CtrlShift8", CTRL | SHIFT, GDK_KEY_parenleft, GDK_KEY_8, 17, ""},
        Press{"CtrlGbreveAtUsBracketLeft", CTRL, GDK_KEY_gbreve, GDK_KEY_gbreve, 34, "geri"},
        Press{"CtrlUdiaeresisAtUsBracketRight", CTRL, GDK_KEY_udiaeresis, GDK_KEY_udiaeresis, 35, "ileri"},
        Press{"CtrlShiftGbreve", CTRL | SHIFT, GDK_KEY_Gbreve, GDK_KEY_gbreve, 34, ""},
        Press{"CtrlComma", CTRL, GDK_KEY_comma, GDK_KEY_comma, 51, "git:/ayarlar"},
        Press{"CtrlShiftComma", CTRL | SHIFT, GDK_KEY_semicolon, GDK_KEY_comma, 51, ""},
        Press{"CtrlOdiaeresisAtUsComma", CTRL, GDK_KEY_odiaeresis, GDK_KEY_odiaeresis, 59, "git:/ayarlar"},
        Press{"CtrlDotlessI", CTRL, GDK_KEY_idotless, GDK_KEY_idotless, 31, ""},
        Press{"CtrlF", CTRL, GDK_KEY_f, GDK_KEY_f, 41, "ara"},
        Press{"CtrlC", CTRL, GDK_KEY_c, GDK_KEY_c, 54, ""},
        Press{"CtrlV", CTRL, GDK_KEY_v, GDK_KEY_v, 55, ""},
        Press{"CtrlA", CTRL, GDK_KEY_a, GDK_KEY_a, 38, ""},
        Press{"CtrlZ", CTRL, GDK_KEY_z, GDK_KEY_z, 52, ""}),
    [](const testing::TestParamInfo<Press>& i) { return i.param.name; });

// Other layouts: Dvorak's letters keep their own meaning; a non-Latin layout falls back to the
// US places of the letters.
INSTANTIATE_TEST_SUITE_P(
    Other, KeyMapping,
    testing::Values(
        Press{"DvorakBAtUsN", CTRL, GDK_KEY_b, GDK_KEY_b, 57, ""},
        Press{"DvorakNAtUsL", CTRL, GDK_KEY_n, GDK_KEY_n, 46, "yeni_pencere"},
        Press{"RussianTeAtUsN", CTRL, GDK_KEY_Cyrillic_te, GDK_KEY_Cyrillic_te, 57, "yeni_pencere"},
        Press{"RussianEsAtUsC", CTRL, GDK_KEY_Cyrillic_es, GDK_KEY_Cyrillic_es, 54, ""}),
    [](const testing::TestParamInfo<Press>& i) { return i.param.name; });
// clang-format on

}  // namespace
