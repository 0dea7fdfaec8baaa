// Panel address policy against one table of addresses, written in terms of the compiled-in hosts
// so that the same rows hold for the release record and the test records.
#include "navigation/panel_adresi.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "yapilandirma_kaydi.hpp"

using morvellan::disari_acilacak_adres;
using morvellan::gezinme_karari;
using morvellan::GezinmeSonucu;
using morvellan::panel_sayfasi_mi;
using morvellan::platform::adres_coz;

namespace {

std::string kodla_utf8(char32_t kod) {
  std::string s;
  if (kod < 0x800) {
    s += static_cast<char>(0xc0 | (kod >> 6));
  } else {
    s += static_cast<char>(0xe0 | (kod >> 12));
    s += static_cast<char>(0x80 | ((kod >> 6) & 0x3f));
  }
  s += static_cast<char>(0x80 | (kod & 0x3f));
  return s;
}

// Spellings of the panel host that a parser must, or must not, read as the panel host.
std::string ac(std::string metin) {
  const std::string p(morvellan::kayit::panel_host);
  std::string buyuk = p, sekmeli = p, yuzdeli = p, tam_genislik = p, kiril = p;
  for (char& c : buyuk) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  sekmeli.insert(1, "\t");
  yuzdeli.replace(0, 1, "%" + std::string(1, "0123456789ABCDEF"[(p[0] - 32) >> 4]) +
                            "0123456789ABCDEF"[(p[0] - 32) & 0xf]);  // upper-case first letter, encoded
  tam_genislik.replace(0, 1, kodla_utf8(0xff41 + (p[0] - 'a')));     // fullwidth first letter
  // The first letter that has a Cyrillic twin, replaced by it: another domain that looks alike.
  const std::string latin = "aeopcxy";
  const char32_t kiril_ikizi[] = {0x430, 0x435, 0x43e, 0x440, 0x441, 0x445, 0x443};
  const std::size_t ikiz = kiril.find_first_of(latin);
  if (ikiz != std::string::npos) kiril.replace(ikiz, 1, kodla_utf8(kiril_ikizi[latin.find(kiril[ikiz])]));

  const std::pair<std::string, std::string> yer_tutucular[] = {
      {"{PU}", buyuk},   {"{PS}", sekmeli},
      {"{PY}", yuzdeli}, {"{PF}", tam_genislik},
      {"{PK}", kiril},   {"{P}", p},
      {"{Y}", std::string(morvellan::kayit::yerel_varlik_host)},
      {"{K}", std::string(morvellan::kayit::panel_kokeni)},
  };
  for (const auto& [ad, deger] : yer_tutucular) {
    for (std::size_t i; (i = metin.find(ad)) != std::string::npos;) metin.replace(i, ad.size(), deger);
  }
  return metin;
}

constexpr auto izin = GezinmeSonucu::izin;
constexpr auto disari = GezinmeSonucu::iptal_ve_disarida_ac;

struct Satir {
  const char* ad;
  const char* girdi;
  bool panel_sayfasi;
  std::optional<GezinmeSonucu> karar;  // nullopt: does not parse as an absolute URL
  const char* disari_giden;            // what the desktop gets; nullptr: nothing; {HREF}: as parsed
};

// {P}: the panel host, {K}: the panel origin, {Y}: the local asset host; the other braces are
// spellings of {P} (see ac()).
const Satir satirlar[] = {
    // The policy itself.
    {"origin_and_path", "https://{P}/musteriler?sayfa=2#liste", true, izin, "https://{P}/musteriler?sayfa=2#liste"},
    {"explicit_port_8443", "https://{P}:8443/poliçeler", true, izin, "https://{P}:8443/poli%C3%A7eler"},
    {"default_port_spelled_out", "https://{P}:0443/", true, izin, "https://{P}/"},
    {"user_name", "https://kullanici@{P}/", true, izin, "https://kullanici@{P}/"},
    {"user_name_and_password", "https://k:s@{P}/", true, izin, "https://k:s@{P}/"},
    {"http_on_panel_host", "http://{P}/musteriler", false, disari, "http://{P}/musteriler"},
    {"http_capitals_on_panel_host", "HTTP://{PU}/", false, disari, "http://{P}/"},
    {"subdomain", "https://alt.{P}/", false, disari, "https://alt.{P}/"},
    {"host_ending_in_panel_host", "https://kotu{P}/", false, disari, "https://kotu{P}/"},
    {"panel_host_as_subdomain", "https://{P}.kotu.example/", false, disari, "https://{P}.kotu.example/"},
    {"trailing_dot", "https://{P}./", false, disari, "https://{P}./"},
    {"trailing_dot_and_port", "https://{P}.:8443/", false, disari, "https://{P}.:8443/"},
    {"capitals", "HTTPS://{PU}/Musteriler", true, izin, "https://{P}/Musteriler"},
    {"about_blank", "about:blank", false, izin, nullptr},
    {"data", "data:text/html,<p>merhaba</p>", false, izin, nullptr},
    {"mailto", "mailto:destek@ornek.com.tr?subject=Merhaba", false, izin, "mailto:destek@ornek.com.tr?subject=Merhaba"},
    {"tel", "tel:+90 212 555 00 00", false, izin, "tel:+90 212 555 00 00"},
    {"sms", "sms:+902125550000", false, izin, "sms:+902125550000"},
    {"file", "file:///etc/passwd", false, izin, nullptr},
    {"javascript", "javascript:alert(1)", false, izin, nullptr},
    {"blob_of_panel", "blob:https://{P}/0f1e2d", false, izin, nullptr},
    {"wss_on_panel_host", "wss://{P}/canli", false, izin, nullptr},
    {"local_asset_host_http", "http://{Y}/index.html", false, izin, "http://{Y}/index.html"},
    {"local_asset_host_https", "https://{Y}/index.html", false, izin, "https://{Y}/index.html"},
    {"local_asset_host_any_port", "http://{Y}:8080/", false, izin, "http://{Y}:8080/"},
    {"bare_panel_origin", "{K}", true, izin, "{K}/"},
    {"ftp", "ftp://{P}/dosya.pdf", false, izin, nullptr},
    {"relative_path", "/musteriler", false, std::nullopt, nullptr},
    {"relative_file", "musteriler.html", false, std::nullopt, nullptr},
    {"scheme_relative", "//{P}/", false, std::nullopt, nullptr},
    {"empty", "", false, std::nullopt, nullptr},
    {"other_site", "https://www.ornek.com.tr/", false, disari, "https://www.ornek.com.tr/"},

    // Where a parser other than the URL Standard's would read another host.
    {"backslashes", "https:\\\\{P}\\musteriler", true, izin, "https://{P}/musteriler"},
    {"backslash_ends_authority", "https://{P}\\@kotu.example/", true, izin, "https://{P}/@kotu.example/"},
    {"backslash_before_at", "https://kotu.example\\@{P}/", false, disari, "https://kotu.example/@{P}/"},
    {"userinfo_hides_host", "https://{P}@kotu.example/", false, disari, "https://{P}@kotu.example/"},
    {"userinfo_with_port_hides_host", "https://{P}:443@kotu.example/", false, disari,
     "https://{P}:443@kotu.example/"},
    {"fragment_before_at", "https://{P}#@kotu.example/", true, izin, "https://{P}/#@kotu.example/"},
    {"query_before_at", "https://{P}?@kotu.example/", true, izin, "https://{P}/?@kotu.example/"},
    {"fragment_hides_panel_host", "https://kotu.example#@{P}/", false, disari, "https://kotu.example/#@{P}/"},
    {"tab_and_newline_inside", "ht\ttps://{PS}/\nmus\rteriler", true, izin, "https://{P}/musteriler"},
    {"surrounding_spaces", " \t https://{P}/ \n", true, izin, "https://{P}/"},
    {"missing_slashes", "https:{P}/x", true, izin, "https://{P}/x"},
    {"extra_slashes", "https:////{P}/x", true, izin, "https://{P}/x"},
    {"percent_encoded_host_byte", "https://{PY}/", true, izin, "https://{P}/"},
    {"percent_encoded_dot_in_host", "https://{P}%2ekotu.example/", false, disari, "https://{P}.kotu.example/"},
    {"percent_encoded_slash_in_host", "https://{P}%2f.kotu.example/", false, std::nullopt, nullptr},
    {"nul_in_host", "https://{P}%00/", false, std::nullopt, nullptr},
    {"fullwidth_letter", "https://{PF}/", true, izin, "https://{P}/"},
    {"cyrillic_lookalike", "https://{PK}/", false, disari, "{HREF}"},  // a Punycode host
    {"ipv4_hex_and_short", "https://0x7f.1/", false, disari, "https://127.0.0.1/"},
    {"ipv4_one_number", "http://2130706433/", false, disari, "http://127.0.0.1/"},
    {"ipv4_octal", "https://0177.0.0.01/", false, disari, "https://127.0.0.1/"},
    {"ipv6", "https://[0:0::1]/", false, disari, "https://[::1]/"},
};

class PanelAdresi : public testing::TestWithParam<Satir> {};

TEST_P(PanelAdresi, PolicyDecidesOnTheParsedAddress) {
  const Satir& s = GetParam();
  const std::string girdi = ac(s.girdi);
  SCOPED_TRACE("input: " + girdi);

  const auto adres = adres_coz(girdi);
  ASSERT_EQ(adres.has_value(), s.karar.has_value()) << (adres ? std::string(adres->href()) : "no parse");
  if (adres) {
    EXPECT_EQ(panel_sayfasi_mi(*adres), s.panel_sayfasi) << adres->href();
    EXPECT_EQ(gezinme_karari(*adres), *s.karar) << adres->href();
  }

  const auto giden = disari_acilacak_adres(girdi);
  if (s.disari_giden == nullptr) {
    EXPECT_FALSE(giden) << *giden;
    return;
  }
  ASSERT_TRUE(giden);
  ASSERT_TRUE(adres);
  // The desktop gets the serialisation, never the text as given.
  EXPECT_EQ(*giden, adres->href());
  if (std::string_view(s.disari_giden) != "{HREF}") {
    EXPECT_EQ(*giden, ac(s.disari_giden));
  }
}

INSTANTIATE_TEST_SUITE_P(PanelAdresi, PanelAdresi, testing::ValuesIn(satirlar),
                         [](const testing::TestParamInfo<Satir>& b) { return std::string(b.param.ad); });

TEST(PanelAdresi, OpenableSchemesAreExactAndLowerCase) {
  for (const char* sema : {"http", "https", "mailto", "tel", "sms"}) EXPECT_TRUE(morvellan::acilabilir_sema_mi(sema));
  for (const char* sema : {"HTTP", "Https", "ftp", "file", "data", "about", "javascript", "smsto", "tel ", "",
                           "mailto:", "ws", "wss"}) {
    EXPECT_FALSE(morvellan::acilabilir_sema_mi(sema)) << sema;
  }
}

}  // namespace
