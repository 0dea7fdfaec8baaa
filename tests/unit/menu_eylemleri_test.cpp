// Decisions of the menu-event handler: what an identifier asks for, the target window, the
// address a section or "Tarayıcıda Aç" leads to.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "navigation/menu_eylemleri.hpp"
#include "navigation/uygulama_menusu.hpp"
#include "yapilandirma_kaydi.hpp"

namespace {

using morvellan::hedef_pencere_sec;
using morvellan::menu_eylemi_coz;
using morvellan::MenuEylemTuru;
using morvellan::panel_adresi;
using morvellan::tarayicida_acilacak;
using morvellan::platform::Sonuc;

// There is no name field, so the tests are numbered by position and a row put in the middle
// renumbers those after it. metin is what the action carries: a script, a path or nothing.
struct Kimlik {
  const char* kimlik;
  MenuEylemTuru tur;
  const char* metin;
};

class MenuKimligi : public testing::TestWithParam<Kimlik> {};

TEST_P(MenuKimligi, ReadsByteForByte) {
  auto e = menu_eylemi_coz(GetParam().kimlik);
  EXPECT_EQ(e.tur, GetParam().tur);
  EXPECT_EQ(e.metin, GetParam().metin);
}

// Has to match the script that "ara" yields character for character.
constexpr const char* kAramaBetigi =
    "(function(){var s=document.querySelector('[data-search]');if(s){s.focus();s.select();}})()";

// Several identifiers share the kind betik and differ only in the script they carry. For git the
// text is what follows the colon: "git:/musteriler/yeni" gives "/musteriler/yeni", with its slash.
// A wrong case, a trailing blank or a missing colon gives hicbiri with an empty text, as does the
// predefined "win.kapat".
INSTANTIATE_TEST_SUITE_P(
    Tablo, MenuKimligi,
    testing::Values(Kimlik{"site", MenuEylemTuru::site, ""}, Kimlik{"destek", MenuEylemTuru::destek, ""},
                    Kimlik{"guncelleme", MenuEylemTuru::guncelleme, ""},
                    Kimlik{"yeni_pencere", MenuEylemTuru::yeni_pencere, ""},
                    Kimlik{"ara", MenuEylemTuru::betik, kAramaBetigi},
                    Kimlik{"yenile", MenuEylemTuru::betik, "location.reload()"},
                    Kimlik{"geri", MenuEylemTuru::betik, "history.back()"},
                    Kimlik{"ileri", MenuEylemTuru::betik, "history.forward()"},
                    Kimlik{"tarayicida_ac", MenuEylemTuru::tarayicida_ac, ""},
                    Kimlik{"buyut", MenuEylemTuru::buyut, ""}, Kimlik{"kucult", MenuEylemTuru::kucult, ""},
                    Kimlik{"gercek", MenuEylemTuru::gercek, ""},
                    Kimlik{"git:/", MenuEylemTuru::git, "/"},
                    Kimlik{"git:/policeler?durum=yaklasan", MenuEylemTuru::git, "/policeler?durum=yaklasan"},
                    Kimlik{"git:/musteriler/yeni", MenuEylemTuru::git, "/musteriler/yeni"},
                    Kimlik{"Yenile", MenuEylemTuru::hicbiri, ""}, Kimlik{"yenile ", MenuEylemTuru::hicbiri, ""},
                    Kimlik{"GIT:/", MenuEylemTuru::hicbiri, ""}, Kimlik{"git", MenuEylemTuru::hicbiri, ""},
                    Kimlik{"", MenuEylemTuru::hicbiri, ""}, Kimlik{"win.kapat", MenuEylemTuru::hicbiri, ""}));

// Guards against a menu item added without an action behind it. It only asks that there is some
// action; which one is settled by the rows above.
TEST(MenuKimligi, EveryCustomItemOfTheMenuHasAnAction) {
  for (const auto& alt : morvellan::uygulama_menusu()) {
    for (const auto& oge : alt.ogeler) {
      // Other kinds of entry are not resolved through menu_eylemi_coz here, so they are left out.
      if (auto* o = std::get_if<morvellan::platform::OzelOge>(&oge)) {
        EXPECT_NE(menu_eylemi_coz(o->kimlik).tur, MenuEylemTuru::hicbiri) << o->kimlik;
      }
    }
  }
}

TEST(PanelAdresi, OriginTextFollowedByThePath) {
  // Copied into a std::string so that paths can be appended with +.
  const std::string kok(morvellan::kayit::panel_kokeni);
  for (const char* yol : {"/", "/musteriler", "/policeler?durum=yaklasan", "/musteriler/yeni", "/ayarlar"}) {
    auto a = panel_adresi(yol);
    ASSERT_TRUE(a) << yol;
    // Plain joining gives the normalized address because the origin ends without a slash and every
    // path starts with one; the query must survive unchanged.
    EXPECT_EQ(a->href(), kok + yol);
  }
}

// An empty adres stands for a web view that could not tell its address, which is different from an
// address that can't be read.
struct Gorunen {
  const char* ad;
  std::optional<std::string> adres;
  std::optional<std::string> beklenen;  // nothing: the panel origin
};

class TarayicidaAc : public testing::TestWithParam<Gorunen> {};

TEST_P(TarayicidaAc, PanelPageItselfElseTheOrigin) {
  auto sonuc = tarayicida_acilacak(GetParam().adres);
  // An empty beklenen is replaced by the panel origin here, so the rows need not repeat it.
  EXPECT_EQ(sonuc, GetParam().beklenen.value_or(std::string(morvellan::kayit::panel_kokeni)));
}

// Built from the recorded origin, so the rows follow it when it changes.
std::string panel(const std::string& yol) { return std::string(morvellan::kayit::panel_kokeni) + yol; }
std::string panel_hostu() { return std::string(morvellan::kayit::panel_host); }

// Query and fragment must reach the browser intact. The port may differ from the panel's, but
// scheme and host may not: http, a subdomain and about:blank all fall back to the origin.
INSTANTIATE_TEST_SUITE_P(
    Tablo, TarayicidaAc,
    testing::Values(
        Gorunen{"QueryAndFragmentKept", panel("/policeler?durum=yaklasan#TR-2024-00412"),
                panel("/policeler?durum=yaklasan#TR-2024-00412")},
        Gorunen{"PanelRoot", panel("/"), panel("/")},
        Gorunen{"OtherPortOfThePanelHost", "https://" + panel_hostu() + ":8443/notlar",
                "https://" + panel_hostu() + ":8443/notlar"},
        Gorunen{"StartPage", "morvellan://uygulama.invalid/index.html", std::nullopt},
        Gorunen{"PanelHostOverHttp", "http://" + panel_hostu() + "/", std::nullopt},
        Gorunen{"Subdomain", "https://x." + panel_hostu() + "/", std::nullopt},
        Gorunen{"OtherSite", "https://www.ornek.com.tr/a?b#c", std::nullopt},
        Gorunen{"AboutBlank", "about:blank", std::nullopt}, Gorunen{"NotAUrl", "yok bu", std::nullopt},
        Gorunen{"WebViewCannotTell", std::nullopt, std::nullopt}),
    [](const testing::TestParamInfo<Gorunen>& i) { return i.param.ad; });

// A window as the target choice sees it.
struct SahtePencere {
  // Offers just the two calls that hedef_pencere_sec is tested with here, so the choice runs
  // without a real window.
  std::string ad;
  Sonuc<bool> odak;
  Sonuc<bool> odakta_mi() const { return odak; }
  const std::string& etiket() const { return ad; }
};

SahtePencere odakta(std::string ad) { return {std::move(ad), true}; }
SahtePencere arkada(std::string ad) { return {std::move(ad), false}; }
// The focus query itself fails, as opposed to answering false.
SahtePencere yanitsiz(std::string ad) { return {std::move(ad), morvellan::platform::hata("pencere kapalı")}; }

// pencereler is listed in the order in which the choice sees the windows; beklenen is the label it
// should settle on.
struct Hedef {
  const char* ad;
  std::vector<SahtePencere> pencereler;
  std::optional<std::string> beklenen;
};

class HedefPencere : public testing::TestWithParam<Hedef> {};

TEST_P(HedefPencere, FocusedElseMainElseNone) {
  auto h = hedef_pencere_sec(GetParam().pencereler);
  // Comparing optionals covers both outcomes in one check: the right label, or no window at all.
  EXPECT_EQ(h ? std::optional(h->etiket()) : std::nullopt, GetParam().beklenen);
}

// Focus wins over the name main: with main behind and p-1 focused the answer is p-1. Without focus
// only main will do, wherever it stands in the list, so p-1 and p-2 alone give nothing. An error
// counts as not focused, but does not rule main out as the fallback.
INSTANTIATE_TEST_SUITE_P(
    Tablo, HedefPencere,
    testing::Values(Hedef{"FocusedSecondWindow", {arkada("main"), odakta("p-1")}, "p-1"},
                    Hedef{"FocusedMain", {odakta("main"), arkada("p-1")}, "main"},
                    Hedef{"NoneFocusedGivesMain", {arkada("p-1"), arkada("main"), arkada("p-2")}, "main"},
                    Hedef{"FailedAnswerIsNotFocus", {yanitsiz("p-1"), arkada("main")}, "main"},
                    Hedef{"MainAnswerFailedStillMain", {yanitsiz("main"), arkada("p-1")}, "main"},
                    Hedef{"MainClosedNoneFocused", {arkada("p-1"), arkada("p-2")}, std::nullopt},
                    Hedef{"MainClosedOneFocused", {arkada("p-1"), odakta("p-2")}, "p-2"},
                    Hedef{"NoWindows", {}, std::nullopt}),
    [](const testing::TestParamInfo<Hedef>& i) { return i.param.ad; });

}  // namespace
