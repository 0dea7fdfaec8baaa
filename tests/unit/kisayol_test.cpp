// Shortcut notation, and which menu item a key press means on the US and Turkish layouts.
// The presses are written as X reports them: the keyval typed, the keyval of the bare key in the
// active layout, the evdev keycode (+8) and the modifiers.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "navigation/uygulama_menusu.hpp"
#include "platform/kisayol.hpp"

namespace {

using morvellan::platform::gtk_hizlandiricisi;
using morvellan::platform::Kisayol;
using morvellan::platform::kisayol_bul;
using morvellan::platform::kisayol_coz;
using morvellan::platform::TusBasimi;

// One spelling of a shortcut with both results expected from it: the parsed value and the
// accelerator string that GTK understands.
struct Yazim {
  // The spelling handed to the parser; it is also printed when a spelling is accepted that should
  // have been refused.
  const char* metin;
  std::optional<Kisayol> kisayol;  // nothing: must not parse
  // Read only for spellings that parse; the refused rows leave it empty.
  const char* gtk;
};

class KisayolYazimi : public testing::TestWithParam<Yazim> {};

// Checks two steps in a row: the text is parsed, and the parsed value is then turned into GTK's
// notation. A row that must be refused stops after the first, as there is no value to convert.
TEST_P(KisayolYazimi, ReadsOrRefuses) {
  auto k = kisayol_coz(GetParam().metin);
  if (!GetParam().kisayol) {
    EXPECT_FALSE(k) << GetParam().metin;
    return;
  }
  // Fatal, because both comparisons below dereference the result.
  ASSERT_TRUE(k) << k.error().mesaj;
  EXPECT_EQ(*k, *GetParam().kisayol);
  // Converts the value just parsed and not the row's own, so the path from spelling to accelerator
  // is tested as a whole.
  EXPECT_EQ(gtk_hizlandiricisi(*k), GetParam().gtk);
}

// Modifiers may come in either order, Control means the same as CmdOrCtrl, and letters are stored
// in lower case: "Shift+CmdOrCtrl+M" gives {true, 'm'}. Punctuation is written out by its key name
// for GTK, so ',' becomes "<Primary>comma". Refused are a missing key, a missing or repeated main
// modifier, Alt, function keys, letters outside ASCII such as ğ, and '+' as the key itself.
INSTANTIATE_TEST_SUITE_P(
    Tablo, KisayolYazimi,
    testing::Values(Yazim{"CmdOrCtrl+N", Kisayol{false, 'n'}, "<Primary>n"},
                    Yazim{"CmdOrCtrl+Shift+3", Kisayol{true, '3'}, "<Primary><Shift>3"},
                    Yazim{"Shift+CmdOrCtrl+M", Kisayol{true, 'm'}, "<Primary><Shift>m"},
                    Yazim{"CmdOrCtrl+,", Kisayol{false, ','}, "<Primary>comma"},
                    Yazim{"CmdOrCtrl+-", Kisayol{false, '-'}, "<Primary>minus"},
                    Yazim{"CmdOrCtrl+=", Kisayol{false, '='}, "<Primary>equal"},
                    Yazim{"CmdOrCtrl+[", Kisayol{false, '['}, "<Primary>bracketleft"},
                    Yazim{"CmdOrCtrl+]", Kisayol{false, ']'}, "<Primary>bracketright"},
                    Yazim{"Control+f", Kisayol{false, 'f'}, "<Primary>f"},
                    Yazim{"CmdOrCtrl++", std::nullopt, ""}, Yazim{"CmdOrCtrl+", std::nullopt, ""},
                    Yazim{"N", std::nullopt, ""}, Yazim{"Alt+N", std::nullopt, ""},
                    Yazim{"CmdOrCtrl+Alt+N", std::nullopt, ""}, Yazim{"CmdOrCtrl+F1", std::nullopt, ""},
                    Yazim{"CmdOrCtrl+ğ", std::nullopt, ""}, Yazim{"CmdOrCtrl+CmdOrCtrl+N", std::nullopt, ""},
                    Yazim{"", std::nullopt, ""}));

// Modifiers of a press.
enum Kip : unsigned { YOK = 0, CTRL = 1, SHIFT = 2, ALTGR = 4, ALT = 8 };

// A key press as a table row, along with the menu item it must select. The same type serves the
// US, Turkish and other layouts, because a layout shows only in the two keyvals and the keycode.
struct Basim {
  // Becomes part of the test's name, so it must be unique within its own table; the US and Turkish
  // tables may reuse one.
  const char* ad;
  // Kip bits joined with |, for example CTRL | SHIFT, which is 3.
  unsigned kip;
  // What the press types with its modifiers applied. Shift+3 gives numbersign on the US layout but
  // asciicircum on the Turkish one.
  guint yazilan;
  // What the same key gives with no modifier held. It stays 3 for Shift+3 on both layouts, which
  // is how one shortcut with Shift and 3 can match either.
  guint temel;
  // Names the physical key whatever the layout: 57 is the evdev code 49 of the US N key plus 8.
  std::uint16_t kod;
  const char* beklenen;  // identifier or action; "" for a press that stays with the page
};

// Splits the bits into the separate flags that the lookup takes. The values are matched by
// position, and four of them in a row are bools, so a changed order would still compile but test
// the wrong modifier.
TusBasimi basim(const Basim& b) {
  return {(b.kip & CTRL) != 0, (b.kip & SHIFT) != 0, (b.kip & ALTGR) != 0, (b.kip & ALT) != 0,
          b.yazilan,           b.temel,              b.kod};
}

// Takes the shortcuts from the application's real menu, so the tables check the shipped
// assignments as well as the matching rule. Changing a shortcut in the menu therefore means
// changing the rows here.
class TusEslemesi : public testing::TestWithParam<Basim> {
 protected:
  // gtest runs this once ahead of a suite's tests and not before each of them, which is why it is
  // static and fills static members.
  static void SetUpTestSuite() {
    auto menu = morvellan::uygulama_menusunu_kur();
    // Stops here if the menu could not be built, since the loop below reads from it.
    ASSERT_TRUE(menu) << menu.error().mesaj;
    for (const auto& k : menu->kisayollar) {
      // The two vectors are filled in step, so the index that the lookup finds in the first also
      // selects the matching entry in the second.
      kisayollar_.push_back(k.kisayol);
      // An item that has a target is known by it, such as "git:/ayarlar"; one without is known by
      // its action, such as "win.kapat".
      hedefler_.push_back(k.hedef.value_or(k.eylem));
    }
  }
  static inline std::vector<Kisayol> kisayollar_;
  static inline std::vector<std::string> hedefler_;
};

// Several rules meet here, as the rows show. On the Turkish layout Ctrl+Shift+0 types "=" and so
// means "buyut", although its bare key is 0. Ctrl with ğ types nothing the menu knows, but sits at
// keycode 34, the US "[", and so means "geri". That fallback does not apply to Latin letters:
// Dvorak's b at keycode 57, the US N, selects nothing. With Caps Lock, Ctrl+F types a capital F
// but has no Shift, and still means "ara".
TEST_P(TusEslemesi, PressMeansItem) {
  auto i = kisayol_bul(kisayollar_, basim(GetParam()));
  // No match becomes an empty string, the same value that rows use for a press left to the page,
  // so one comparison covers both outcomes. Both branches are std::string, which makes this a
  // comparison of text and not of pointers.
  EXPECT_EQ(i ? hedefler_[*i] : std::string(), GetParam().beklenen);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Abd, TusEslemesi,
    testing::Values(
        Basim{"CtrlN", CTRL, GDK_KEY_n, GDK_KEY_n, 57, "yeni_pencere"},
        Basim{"CtrlShiftN", CTRL | SHIFT, GDK_KEY_N, GDK_KEY_n, 57, ""},
        Basim{"N", YOK, GDK_KEY_n, GDK_KEY_n, 57, ""},
        Basim{"AltCtrlN", CTRL | ALT, GDK_KEY_n, GDK_KEY_n, 57, ""},
        Basim{"CtrlShiftM", CTRL | SHIFT, GDK_KEY_M, GDK_KEY_m, 58, "git:/musteriler/yeni"},
        Basim{"CtrlShiftP", CTRL | SHIFT, GDK_KEY_P, GDK_KEY_p, 33, "git:/policeler/yeni"},
        Basim{"CtrlShiftO", CTRL | SHIFT, GDK_KEY_O, GDK_KEY_o, 32, "tarayicida_ac"},
        Basim{"CtrlO", CTRL, GDK_KEY_o, GDK_KEY_o, 32, ""},
        Basim{"CtrlComma", CTRL, GDK_KEY_comma, GDK_KEY_comma, 59, "git:/ayarlar"},
        Basim{"CtrlF", CTRL, GDK_KEY_f, GDK_KEY_f, 41, "ara"},
        Basim{"CtrlFCapsLock", CTRL, GDK_KEY_F, GDK_KEY_f, 41, "ara"},
        Basim{"CtrlR", CTRL, GDK_KEY_r, GDK_KEY_r, 27, "yenile"},
        Basim{"CtrlBracketLeft", CTRL, GDK_KEY_bracketleft, GDK_KEY_bracketleft, 34, "geri"},
        Basim{"CtrlBracketRight", CTRL, GDK_KEY_bracketright, GDK_KEY_bracketright, 35, "ileri"},
        Basim{"CtrlShiftBracketLeft", CTRL | SHIFT, GDK_KEY_braceleft, GDK_KEY_bracketleft, 34, ""},
        Basim{"CtrlEqual", CTRL, GDK_KEY_equal, GDK_KEY_equal, 21, "buyut"},
        Basim{"CtrlShiftEqual", CTRL | SHIFT, GDK_KEY_plus, GDK_KEY_equal, 21, ""},
        Basim{"CtrlMinus", CTRL, GDK_KEY_minus, GDK_KEY_minus, 20, "kucult"},
        Basim{"Ctrl0", CTRL, GDK_KEY_0, GDK_KEY_0, 19, "gercek"},
        Basim{"CtrlShift0", CTRL | SHIFT, GDK_KEY_parenright, GDK_KEY_0, 19, ""},
        Basim{"Ctrl1", CTRL, GDK_KEY_1, GDK_KEY_1, 10, "git:/"},
        Basim{"Ctrl2", CTRL, GDK_KEY_2, GDK_KEY_2, 11, "git:/musteriler"},
        Basim{"Ctrl3", CTRL, GDK_KEY_3, GDK_KEY_3, 12, "git:/policeler"},
        Basim{"CtrlShift3", CTRL | SHIFT, GDK_KEY_numbersign, GDK_KEY_3, 12, "git:/policeler?durum=yaklasan"},
        Basim{"Ctrl4", CTRL, GDK_KEY_4, GDK_KEY_4, 13, "git:/notlar"},
        Basim{"Ctrl5", CTRL, GDK_KEY_5, GDK_KEY_5, 14, ""},
        Basim{"CtrlW", CTRL, GDK_KEY_w, GDK_KEY_w, 25, "win.kapat"},
        Basim{"CtrlQ", CTRL, GDK_KEY_q, GDK_KEY_q, 24, "app.cikis"},
        Basim{"CtrlC", CTRL, GDK_KEY_c, GDK_KEY_c, 54, ""},
        Basim{"CtrlV", CTRL, GDK_KEY_v, GDK_KEY_v, 55, ""},
        Basim{"CtrlA", CTRL, GDK_KEY_a, GDK_KEY_a, 38, ""},
        Basim{"CtrlX", CTRL, GDK_KEY_x, GDK_KEY_x, 53, ""},
        Basim{"CtrlZ", CTRL, GDK_KEY_z, GDK_KEY_z, 52, ""},
        Basim{"CtrlShiftZ", CTRL | SHIFT, GDK_KEY_Z, GDK_KEY_z, 52, ""}),
    [](const testing::TestParamInfo<Basim>& i) { return i.param.ad; });

// Turkish Q: "=" is Shift+0, "[" and "]" AltGr+8 and AltGr+9, "-" where US has "=", "," at the
// backslash key; ğ, ü and ö sit where US has "[", "]" and ",".
INSTANTIATE_TEST_SUITE_P(
    Turkce, TusEslemesi,
    testing::Values(
        Basim{"CtrlN", CTRL, GDK_KEY_n, GDK_KEY_n, 57, "yeni_pencere"},
        Basim{"CtrlShiftM", CTRL | SHIFT, GDK_KEY_M, GDK_KEY_m, 58, "git:/musteriler/yeni"},
        Basim{"Ctrl3", CTRL, GDK_KEY_3, GDK_KEY_3, 12, "git:/policeler"},
        Basim{"CtrlShift3", CTRL | SHIFT, GDK_KEY_asciicircum, GDK_KEY_3, 12, "git:/policeler?durum=yaklasan"},
        Basim{"CtrlAltGr3", CTRL | ALTGR, GDK_KEY_numbersign, GDK_KEY_3, 12, ""},
        Basim{"Ctrl0", CTRL, GDK_KEY_0, GDK_KEY_0, 19, "gercek"},
        Basim{"CtrlShift0Equal", CTRL | SHIFT, GDK_KEY_equal, GDK_KEY_0, 19, "buyut"},
        Basim{"CtrlAltGr0", CTRL | ALTGR, GDK_KEY_braceright, GDK_KEY_0, 19, ""},
        Basim{"CtrlMinus", CTRL, GDK_KEY_minus, GDK_KEY_minus, 21, "kucult"},
        Basim{"CtrlShiftMinus", CTRL | SHIFT, GDK_KEY_underscore, GDK_KEY_minus, 21, ""},
        Basim{"CtrlAsteriskAtUsMinus", CTRL, GDK_KEY_asterisk, GDK_KEY_asterisk, 20, "kucult"},
        Basim{"CtrlAltGr8BracketLeft", CTRL | ALTGR, GDK_KEY_bracketleft, GDK_KEY_8, 17, "geri"},
        Basim{"CtrlAltGr9BracketRight", CTRL | ALTGR, GDK_KEY_bracketright, GDK_KEY_9, 18, "ileri"},
        Basim{"CtrlShift8", CTRL | SHIFT, GDK_KEY_parenleft, GDK_KEY_8, 17, ""},
        Basim{"CtrlGbreveAtUsBracketLeft", CTRL, GDK_KEY_gbreve, GDK_KEY_gbreve, 34, "geri"},
        Basim{"CtrlUdiaeresisAtUsBracketRight", CTRL, GDK_KEY_udiaeresis, GDK_KEY_udiaeresis, 35, "ileri"},
        Basim{"CtrlShiftGbreve", CTRL | SHIFT, GDK_KEY_Gbreve, GDK_KEY_gbreve, 34, ""},
        Basim{"CtrlComma", CTRL, GDK_KEY_comma, GDK_KEY_comma, 51, "git:/ayarlar"},
        Basim{"CtrlShiftComma", CTRL | SHIFT, GDK_KEY_semicolon, GDK_KEY_comma, 51, ""},
        Basim{"CtrlOdiaeresisAtUsComma", CTRL, GDK_KEY_odiaeresis, GDK_KEY_odiaeresis, 59, "git:/ayarlar"},
        Basim{"CtrlDotlessI", CTRL, GDK_KEY_idotless, GDK_KEY_idotless, 31, ""},
        Basim{"CtrlF", CTRL, GDK_KEY_f, GDK_KEY_f, 41, "ara"},
        Basim{"CtrlC", CTRL, GDK_KEY_c, GDK_KEY_c, 54, ""},
        Basim{"CtrlV", CTRL, GDK_KEY_v, GDK_KEY_v, 55, ""},
        Basim{"CtrlA", CTRL, GDK_KEY_a, GDK_KEY_a, 38, ""},
        Basim{"CtrlZ", CTRL, GDK_KEY_z, GDK_KEY_z, 52, ""}),
    [](const testing::TestParamInfo<Basim>& i) { return i.param.ad; });

// Other layouts: Dvorak's letters keep their own meaning; a non-Latin layout falls back to the
// US places of the letters.
INSTANTIATE_TEST_SUITE_P(
    Diger, TusEslemesi,
    testing::Values(
        Basim{"DvorakBAtUsN", CTRL, GDK_KEY_b, GDK_KEY_b, 57, ""},
        Basim{"DvorakNAtUsL", CTRL, GDK_KEY_n, GDK_KEY_n, 46, "yeni_pencere"},
        Basim{"RussianTeAtUsN", CTRL, GDK_KEY_Cyrillic_te, GDK_KEY_Cyrillic_te, 57, "yeni_pencere"},
        Basim{"RussianEsAtUsC", CTRL, GDK_KEY_Cyrillic_es, GDK_KEY_Cyrillic_es, 54, ""}),
    [](const testing::TestParamInfo<Basim>& i) { return i.param.ad; });
// clang-format on

}  // namespace
