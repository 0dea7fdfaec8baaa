// What the window shell makes of a request or a failed load of a window's own page: which
// requests the page guard takes for the page's document, which failed loads leave no error page,
// and which addresses go to the desktop instead.
#include "platform/gezinme_denetimi.hpp"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/sayfa_bekcisi.hpp"

using morvellan::platform::ana_cerceve_belgesi_mi;
using morvellan::platform::PencereIsleyicileri;
using morvellan::platform::yukleme_hatasi_gizlenir;

namespace {

// Checks two decisions as tables of rows, each run as a test named after its row. The first tells
// a request for the page's own document from requests for frames and other resources, using the
// fetch destination, the addresses and the redirect source. The second takes a failed load's
// address and GError, and checks both the returned verdict and which addresses reach the desktop
// handler. The cases need no window or network: requests are plain strings, and errors are built
// by hata_yap().
constexpr const char* kSayfa = "https://panel.example/musteriler";

struct IstekSatiri {
  const char* ad;
  std::optional<const char*> hedef_turu;  // Sec-Fetch-Dest; nullopt: the request has none
  const char* adres;
  // The address that redirected to this request; nullopt when there was no redirect.
  std::optional<const char*> yonlendiren;
  // nullopt stands for a page address that isn't known.
  std::optional<const char*> sayfa_adresi;
  bool sayfanin;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the row type.
void PrintTo(const IstekSatiri& s, std::ostream* akis) { *akis << s.ad; }

class SayfaIstegi : public testing::TestWithParam<IstekSatiri> {};

TEST_P(SayfaIstegi, PageDocumentIsToldFromFrames) {
  const auto& s = GetParam();
  // These stay empty unless the row has a value, which keeps a missing destination distinct from
  // an empty one.
  std::optional<std::string_view> tur, yon, sayfa;
  if (s.hedef_turu) tur = *s.hedef_turu;
  if (s.yonlendiren) yon = *s.yonlendiren;
  if (s.sayfa_adresi) sayfa = *s.sayfa_adresi;
  EXPECT_EQ(ana_cerceve_belgesi_mi(tur, s.adres, yon, sayfa), s.sayfanin);
}

// "document" is enough by itself, even with the page unknown. Another value, including "" and
// "Document", means no, even at the page's own address. Without a destination, either the address
// or the redirect source must equal the page's address: baska.example redirected from kSayfa
// counts, but redirected from ucuncu.example it doesn't.
INSTANTIATE_TEST_SUITE_P(
    Satirlar, SayfaIstegi,
    testing::Values(
        IstekSatiri{"belge", "document", "https://baska.example/", std::nullopt, kSayfa, true},
        IstekSatiri{"belge_yonlendirmede", "document", "https://baska.example/", kSayfa, kSayfa, true},
        IstekSatiri{"belge_sayfa_bilinmezken", "document", "https://baska.example/", std::nullopt, std::nullopt, true},
        IstekSatiri{"iframe", "iframe", "https://harita.example/", std::nullopt, kSayfa, false},
        IstekSatiri{"frame", "frame", "https://harita.example/", std::nullopt, kSayfa, false},
        IstekSatiri{"object", "object", "https://harita.example/", std::nullopt, kSayfa, false},
        IstekSatiri{"embed", "embed", "https://harita.example/", std::nullopt, kSayfa, false},
        // The fetch destination decides even where the address is the page's own.
        IstekSatiri{"sayfanin_adresindeki_cerceve", "iframe", kSayfa, std::nullopt, kSayfa, false},
        IstekSatiri{"getirme", "empty", kSayfa, std::nullopt, kSayfa, false},
        IstekSatiri{"betik", "script", "https://cdn.example/a.js", std::nullopt, kSayfa, false},
        IstekSatiri{"bos_tur", "", kSayfa, std::nullopt, kSayfa, false},
        IstekSatiri{"buyuk_harfli_tur", "Document", "https://baska.example/", std::nullopt, kSayfa, false},
        IstekSatiri{"tursuz_sayfanin_adresi", std::nullopt, kSayfa, std::nullopt, kSayfa, true},
        IstekSatiri{"tursuz_sayfadan_yonlendirme", std::nullopt, "https://baska.example/", kSayfa, kSayfa, true},
        IstekSatiri{"tursuz_baska_adres", std::nullopt, "https://baska.example/", std::nullopt, kSayfa, false},
        IstekSatiri{"tursuz_baskasindan_yonlendirme", std::nullopt, "https://baska.example/",
                    "https://ucuncu.example/", kSayfa, false},
        IstekSatiri{"tursuz_sayfa_bilinmezken", std::nullopt, kSayfa, std::nullopt, std::nullopt, false}),
    [](const testing::TestParamInfo<IstekSatiri>& bilgi) { return std::string(bilgi.param.ad); });

enum class HataTuru { gosterilemez, ag, alansiz, yok };

struct HataSatiri {
  const char* ad;
  // May be null, for a failure that comes without an address.
  const char* uri;
  HataTuru hata;
  // True when the failure is to leave no error page.
  bool gizlenir;
  std::optional<const char*> disariya;  // the address handed to the desktop, if any
};

void PrintTo(const HataSatiri& s, std::ostream* akis) { *akis << s.ad; }

// The caller owns the returned error and frees it with g_error_free.
GError* hata_yap(HataTuru tur) {
  switch (tur) {
    case HataTuru::gosterilemez:
      return g_error_new_literal(WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, "The URL can't be shown");
    case HataTuru::ag:
      return g_error_new_literal(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, "failed");
    case HataTuru::alansiz:
      // What a redirect to a stopped address fails with: no domain, code 0.
      return g_error_new_literal(g_quark_from_static_string(""), 0,
                                 "Redirection to URL with a scheme that is not HTTP(S)");
    case HataTuru::yok:
      break;
  }
  return nullptr;
}

class YuklemeHatasi : public testing::TestWithParam<HataSatiri> {};

TEST_P(YuklemeHatasi, StoppedLoadsAndOtherProgramsAddressesLeaveNoErrorPage) {
  const auto& s = GetParam();
  // A list rather than a flag, so that a second call or an unwanted one also fails the comparison.
  std::vector<std::string> disariya;
  PencereIsleyicileri isleyiciler;
  // Records the address as href() gives it, after parsing, so the rows expect the normalised form.
  isleyiciler.disarida_ac = [&](const morvellan::platform::Adres& a) { disariya.emplace_back(a.href()); };
  GError* hata = hata_yap(s.hata);
  EXPECT_EQ(yukleme_hatasi_gizlenir(isleyiciler, s.uri, hata), s.gizlenir);
  // The test still owns the error after the call, so the checked function must only read it.
  if (hata) g_error_free(hata);
  if (s.disariya)
    EXPECT_EQ(disariya, std::vector<std::string>{*s.disariya});
  else
    EXPECT_EQ(disariya, std::vector<std::string>{});
}

// The stop address is hidden with either error and goes nowhere. mailto, tel and sms are hidden
// and handed over only for the cannot-show error; the same mailto with a network error keeps its
// error page. Web and ftp addresses, a null address and one that can't be parsed are not hidden.
// "MAILTO:" arrives at the desktop as "mailto:", because the scheme is lowercased in parsing.
INSTANTIATE_TEST_SUITE_P(
    Satirlar, YuklemeHatasi,
    testing::Values(
        HataSatiri{"durdurulan", "morvellan-engel:", HataTuru::gosterilemez, true, std::nullopt},
        HataSatiri{"durdurulan_yonlendirme", "morvellan-engel:", HataTuru::alansiz, true, std::nullopt},
        HataSatiri{"eposta", "mailto:ayse@example.com.tr?subject=Kasko", HataTuru::gosterilemez, true,
                   "mailto:ayse@example.com.tr?subject=Kasko"},
        HataSatiri{"telefon", "tel:+905324112018", HataTuru::gosterilemez, true, "tel:+905324112018"},
        HataSatiri{"sms", "sms:+905324112018", HataTuru::gosterilemez, true, "sms:+905324112018"},
        HataSatiri{"buyuk_harfli_eposta", "MAILTO:ayse@example.com.tr", HataTuru::gosterilemez, true,
                   "mailto:ayse@example.com.tr"},
        HataSatiri{"eposta_ag_hatasi", "mailto:ayse@example.com.tr", HataTuru::ag, false, std::nullopt},
        HataSatiri{"gosterilemeyen_web_adresi", "https://panel.example/rapor", HataTuru::gosterilemez, false,
                   std::nullopt},
        HataSatiri{"gosterilemeyen_ftp", "ftp://dosya.example/a", HataTuru::gosterilemez, false, std::nullopt},
        HataSatiri{"ag_hatasi", "https://panel.example/", HataTuru::ag, false, std::nullopt},
        HataSatiri{"adressiz", nullptr, HataTuru::gosterilemez, false, std::nullopt},
        HataSatiri{"cozulemeyen", "http://[::1", HataTuru::gosterilemez, false, std::nullopt}),
    [](const testing::TestParamInfo<HataSatiri>& bilgi) { return std::string(bilgi.param.ad); });

// disarida_ac is left unassigned, so the verdict must not depend on a handler being there to take
// the address.
TEST(YuklemeHatasi, WindowWithoutDesktopHandlerStillShowsNoErrorPage) {
  PencereIsleyicileri isleyiciler;
  GError* hata = hata_yap(HataTuru::gosterilemez);
  EXPECT_TRUE(yukleme_hatasi_gizlenir(isleyiciler, "mailto:ayse@example.com.tr", hata));
  g_error_free(hata);
}

}  // namespace
