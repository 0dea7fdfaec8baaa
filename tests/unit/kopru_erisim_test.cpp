// Access control of bridge calls: URL patterns, window-label globs, the caller's origin, the
// resolved table built from config/erisim.json, and the check itself.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "lib/erisim_tablosu.hpp"
#include "platform/adres.hpp"
#include "platform/kopru/erisim.hpp"
#include "yapilandirma_kaydi.hpp"

namespace morvellan::platform {
namespace {

// The panel origin of this build's record, with and without its port.
std::string panel_portu() {
  auto adres = adres_coz(std::string(kayit::panel_kokeni) + "/");
  return adres ? std::string(adres->port()) : "";
}
std::string panel_host() { return std::string(kayit::panel_host); }
std::string port_eki(const std::string& port) { return port.empty() ? "" : ":" + port; }
std::string baska_port() { return panel_portu() == "8443" ? "9443" : "8443"; }
std::string yerel_koken() { return "morvellan://" + std::string(kayit::yerel_varlik_host); }

// ---- URL patterns ---------------------------------------------------------------------------

struct DesenSatiri {
  const char* ad;
  const char* desen;
  std::optional<UzakDesen> beklenen;  // nullopt: refused at compile time
};

class DesenDerleme : public testing::TestWithParam<DesenSatiri> {};

TEST_P(DesenDerleme, DesteklenenAltkumeyiDerlerGerisiniReddeder) {
  const auto& satir = GetParam();
  auto sonuc = uzak_deseni_derle(satir.desen);
  if (!satir.beklenen) {
    EXPECT_FALSE(sonuc) << satir.desen << " derlendi: " << (sonuc ? sonuc->host : "");
    return;
  }
  ASSERT_TRUE(sonuc) << sonuc.error().mesaj;
  EXPECT_EQ(sonuc->sema, satir.beklenen->sema);
  EXPECT_EQ(sonuc->host, satir.beklenen->host);
  EXPECT_EQ(sonuc->port, satir.beklenen->port);
}

INSTANTIATE_TEST_SUITE_P(
    Tablo, DesenDerleme,
    testing::Values(
        DesenSatiri{"port_ile", "https://panel.localhost:47443/*", UzakDesen{"https", "panel.localhost", "47443"}},
        DesenSatiri{"portsuz", "https://panel.morvellan.com.tr/*", UzakDesen{"https", "panel.morvellan.com.tr", ""}},
        DesenSatiri{"varsayilan_port_duser", "https://panel.localhost:443/*", UzakDesen{"https", "panel.localhost", ""}},
        DesenSatiri{"buyuk_harf", "HTTPS://Panel.LOCALHOST/*", UzakDesen{"https", "panel.localhost", ""}},
        DesenSatiri{"idna", "https://b\xc3\xbc\x72o.example/*", UzakDesen{"https", "xn--bro-hoa.example", ""}},
        DesenSatiri{"yolsuz", "https://panel.localhost", UzakDesen{"https", "panel.localhost", ""}},
        DesenSatiri{"joker_host", "https://*.panel.localhost/*", std::nullopt},
        DesenSatiri{"grup_host", "https://{sub.}?panel.localhost/*", std::nullopt},
        DesenSatiri{"adli_port", "https://panel.localhost::port/*", std::nullopt},
        DesenSatiri{"joker_port", "https://panel.localhost:*/*", std::nullopt},
        DesenSatiri{"dar_yol", "https://panel.localhost/musteriler/*", std::nullopt},
        DesenSatiri{"tam_yol", "https://panel.localhost/", std::nullopt},
        DesenSatiri{"sorgu", "https://panel.localhost/*?a=1", std::nullopt},
        DesenSatiri{"parca", "https://panel.localhost/*#x", std::nullopt},
        DesenSatiri{"kullanici", "https://ali@panel.localhost/*", std::nullopt},
        DesenSatiri{"ipv6", "https://[\\:\\:1]/*", std::nullopt},
        DesenSatiri{"joker_sema", "http{s}?://panel.localhost/*", std::nullopt},
        DesenSatiri{"baska_sema", "ftp://panel.localhost/*", std::nullopt},
        DesenSatiri{"semasiz", "panel.localhost/*", std::nullopt},
        DesenSatiri{"bos_host", "https:///*", std::nullopt},
        DesenSatiri{"port_sayi_degil", "https://panel.localhost:8a/*", std::nullopt},
        DesenSatiri{"port_asiri", "https://panel.localhost:70000/*", std::nullopt}),
    [](const auto& bilgi) { return std::string(bilgi.param.ad); });

TEST(DesenEslesme, SemaHostVePortTamOlmali) {
  auto desen = uzak_deseni_derle("https://panel.localhost:47443/*");
  ASSERT_TRUE(desen);
  struct {
    const char* adres;
    bool eslesir;
  } satirlar[] = {
      {"https://panel.localhost:47443/", true},
      {"https://panel.localhost:47443/policeler?durum=yaklasan#x", true},
      {"https://ali:sifre@panel.localhost:47443/", true},
      {"https://PANEL.localhost:47443/", true},
      {"http://panel.localhost:47443/", false},
      {"https://panel.localhost/", false},
      {"https://panel.localhost:47444/", false},
      {"https://panel.localhost.:47443/", false},
      {"https://a.panel.localhost:47443/", false},
      {"https://panel.localhostx:47443/", false},
      {"https://xpanel.localhost:47443/", false},
      {"wss://panel.localhost:47443/", false},
  };
  for (const auto& s : satirlar) {
    auto adres = adres_coz(s.adres);
    ASSERT_TRUE(adres) << s.adres;
    EXPECT_EQ(desen_eslesir(*desen, *adres), s.eslesir) << s.adres;
  }
  // No port in the pattern: the default port only.
  auto portsuz = uzak_deseni_derle("https://panel.localhost/*");
  ASSERT_TRUE(portsuz);
  EXPECT_TRUE(desen_eslesir(*portsuz, *adres_coz("https://panel.localhost:443/x")));
  EXPECT_FALSE(desen_eslesir(*portsuz, *adres_coz("https://panel.localhost:8443/x")));
}

// The data is written for JavaScript strings and holds lone surrogates, which JSON proper can't
// carry: they become U+FFFD, as a URL parser would receive them.
std::string yalniz_vekiller_yerine(const std::string& metin) {
  auto kacis = [&](std::size_t i, unsigned alt, unsigned ust) {
    if (i + 6 > metin.size() || metin.compare(i, 2, "\\u") != 0) return false;
    unsigned deger = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
      char c = metin[k];
      if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
      deger = deger * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return deger >= alt && deger <= ust;
  };
  std::string cikti;
  for (std::size_t i = 0; i < metin.size();) {
    if (kacis(i, 0xD800, 0xDBFF) && kacis(i + 6, 0xDC00, 0xDFFF)) {
      cikti.append(metin, i, 12);
      i += 12;
    } else if (kacis(i, 0xD800, 0xDFFF)) {
      cikti += "\\uFFFD";
      i += 6;
    } else {
      cikti += metin[i++];
    }
  }
  return cikti;
}

// Rows of the URL Pattern test data whose pattern lies in the subset we compile must come out as
// the data says: the components, and whether each input matches.
TEST(DesenEslesme, UrlPatternTestVerisiyleUyusur) {
  std::ifstream dosya(MORVELLAN_TESTDATA_DIR "/wpt-url/urlpatterntestdata.json");
  ASSERT_TRUE(dosya) << "urlpatterntestdata.json okunamadı";
  std::string icerik((std::istreambuf_iterator<char>(dosya)), std::istreambuf_iterator<char>());
  auto veri = nlohmann::json::parse(yalniz_vekiller_yerine(icerik), nullptr, false);
  ASSERT_FALSE(veri.is_discarded()) << "urlpatterntestdata.json çözülemedi";
  int denenen = 0;
  for (const auto& satir : veri) {
    if (!satir.contains("pattern") || satir["pattern"].size() != 1 || !satir["pattern"][0].is_string()) continue;
    auto metin = satir["pattern"][0].get<std::string>();
    auto desen = uzak_deseni_derle(metin);
    if (!desen) continue;
    const auto& beklenen = satir["expected_obj"];
    ASSERT_TRUE(beklenen.is_object()) << metin << " veride hatalı, bizde derlendi";
    EXPECT_EQ(desen->sema, beklenen.value("protocol", "*")) << metin;
    EXPECT_EQ(desen->host, beklenen.value("hostname", "*")) << metin;
    EXPECT_EQ(desen->port, beklenen.value("port", "")) << metin;
    if (!satir.contains("inputs") || !satir["inputs"].is_array() || satir["inputs"].size() != 1 ||
        !satir["inputs"][0].is_string())
      continue;
    auto adres = adres_coz(satir["inputs"][0].get<std::string>());
    ASSERT_TRUE(adres) << satir["inputs"][0];
    bool eslesmeli = satir.contains("expected_match") && satir["expected_match"].is_object();
    EXPECT_EQ(desen_eslesir(*desen, *adres), eslesmeli) << metin << " ~ " << satir["inputs"][0];
    ++denenen;
  }
  EXPECT_GT(denenen, 0) << "verinin hiçbir satırı desteklenen altkümede değil";
}

// ---- Window-label globs -----------------------------------------------------------------------

TEST(Glob, YildizVeSoruIsareti) {
  struct {
    const char* desen;
    const char* metin;
    bool eslesir;
  } satirlar[] = {
      {"*", "main", true},       {"*", "p-1", true},      {"*", "", true},
      {"main", "main", true},    {"main", "main2", false}, {"main", "Main", false},
      {"p-*", "p-12", true},     {"p-*", "p-", true},      {"p-*", "main", false},
      {"p-?", "p-3", true},      {"p-?", "p-12", false},   {"*-*", "p-3", true},
      {"*a*n", "main", true},    {"*x", "main", false},    {"", "", true},
      {"", "main", false},       {"**", "p-1", true},      {"m*n", "main", true},
  };
  for (const auto& s : satirlar)
    EXPECT_EQ(glob_eslesir(s.desen, s.metin), s.eslesir) << s.desen << " ~ " << s.metin;
}

// ---- The caller's origin ----------------------------------------------------------------------

TEST(CagiranKoken, YerelUzakYaDaHicbiri) {
  const std::string yerel = "uygulama.invalid";
  EXPECT_EQ(kokeni_coz("morvellan://uygulama.invalid", yerel).tur, CagiranKoken::Tur::yerel);
  auto uzak = kokeni_coz("https://panel.localhost:47443", yerel);
  ASSERT_EQ(uzak.tur, CagiranKoken::Tur::uzak);
  EXPECT_EQ(uzak.adres->hostname(), "panel.localhost");
  EXPECT_EQ(uzak.adres->port(), "47443");
  for (const char* hicbiri : {"null", "", "morvellan://baska.host", "morvellan://uygulama.invalid/",
                              "morvellan://uygulama.invalid:1", "https://panel.localhost:47443/x",
                              "https://panel.localhost:443", "HTTPS://panel.localhost", "file://", "garbage"}) {
    EXPECT_EQ(kokeni_coz(hicbiri, yerel).tur, CagiranKoken::Tur::yok) << hicbiri;
  }
}

// ---- The resolved table and the check ---------------------------------------------------------

TEST(ErisimTablosu, BesKomutIkiserIzinReddedilenYok) {
  auto tablo = erisim_tablosunu_kur();
  std::vector<std::string> komutlar;
  for (const auto& [komut, izinler] : tablo.izinli) komutlar.push_back(komut);
  EXPECT_EQ(komutlar, (std::vector<std::string>{"bildir", "pencere", "rozet", "tarayici", "uygulama:surum"}));
  EXPECT_TRUE(tablo.reddedilen.empty());
  for (const auto& [komut, izinler] : tablo.izinli) {
    ASSERT_EQ(izinler.size(), 2u) << komut;
    int yerel = 0, uzak = 0;
    for (const auto& izin : izinler) {
      EXPECT_EQ(izin.pencereler, std::vector<std::string>{"*"}) << komut;
      EXPECT_TRUE(izin.gorunumler.empty()) << komut;
      if (!izin.uzak) {
        ++yerel;
        continue;
      }
      ++uzak;
      EXPECT_EQ(izin.uzak->sema, "https");
      EXPECT_EQ(izin.uzak->host, panel_host());
      EXPECT_EQ(izin.uzak->port, panel_portu());
    }
    EXPECT_EQ(yerel, 1) << komut;
    EXPECT_EQ(uzak, 1) << komut;
  }
}

struct DenetimSatiri {
  const char* ad;
  std::string komut;
  std::string koken;
  std::optional<std::string> pencere;
  bool izinli;
};

void PrintTo(const DenetimSatiri& s, std::ostream* os) {
  *os << s.komut << " " << s.koken << " " << s.pencere.value_or("(pencere yok)");
}

class ErisimDenetimi : public testing::TestWithParam<DenetimSatiri> {};

TEST_P(ErisimDenetimi, YalnizcaYerelVePanelSayfalari) {
  static const auto tablo = erisim_tablosunu_kur();
  const auto& s = GetParam();
  auto koken = kokeni_coz(s.koken, kayit::yerel_varlik_host);
  std::optional<std::string_view> etiket;
  if (s.pencere) etiket = *s.pencere;
  EXPECT_EQ(erisim_var_mi(tablo, s.komut, koken, etiket, etiket), s.izinli)
      << s.komut << " " << s.koken << " " << s.pencere.value_or("(pencere yok)");
}

std::vector<DenetimSatiri> denetim_satirlari() {
  const std::string panel = std::string(kayit::panel_kokeni);
  const std::string host = panel_host(), port = port_eki(panel_portu());
  std::vector<DenetimSatiri> satirlar;
  for (const char* komut : {"bildir", "pencere", "rozet", "tarayici", "uygulama:surum"}) {
    satirlar.push_back({"panel_main", komut, panel, "main", true});
    satirlar.push_back({"yerel_main", komut, yerel_koken(), "main", true});
  }
  satirlar.insert(satirlar.end(), {
      {"panel_p3_rozet", "rozet", panel, "p-3", true},
      {"yerel_p1_pencere", "pencere", yerel_koken(), "p-1", true},
      {"http_panel", "pencere", "http://" + host + port, "main", false},
      {"baska_port", "bildir", "https://" + host + ":" + baska_port(), "main", false},
      {"sondaki_nokta", "bildir", "https://" + host + "." + port, "main", false},
      {"alt_alan", "bildir", "https://a." + host + port, "main", false},
      {"benzer_sonek", "bildir", "https://" + host + "x" + port, "main", false},
      {"benzer_onek", "bildir", "https://x" + host + port, "main", false},
      {"ust_alan", "bildir", "https://" + host + ".evil.example" + port, "main", false},
      {"baska_host", "bildir", "https://localhost" + port, "main", false},
      {"null_koken", "bildir", "null", "main", false},
      {"koken_yok", "bildir", "", "main", false},
      {"yerel_host_https", "bildir", "https://" + std::string(kayit::yerel_varlik_host), "main", false},
      {"varlik_semasi_baska_host", "bildir", "morvellan://" + host, "main", false},
      {"pencere_yok", "bildir", panel, std::nullopt, false},
      {"buyuk_harf_komut", "Bildir", panel, "main", false},
      {"bosluklu_komut", "bildir ", panel, "main", false},
      {"bos_komut", "", panel, "main", false},
      {"iletisim_mesaj", "iletisim:mesaj", panel, "main", false},
      {"iletisim_onay", "iletisim:onay", panel, "main", false},
      {"bildirim_goster", "bildirim:goster", panel, "main", false},
      {"acici_ac", "acici:ac", panel, "main", false},
      {"guncelleme", "guncelleme:kur", panel, "main", false},
      {"yerlesim", "yerlesim:kaydet", panel, "main", false},
      {"olay_dinle", "olay:dinle", yerel_koken(), "main", false},
      {"pencere_kapat", "pencere:kapat", yerel_koken(), "main", false},
  });
  return satirlar;
}

INSTANTIATE_TEST_SUITE_P(Tablo, ErisimDenetimi, testing::ValuesIn(denetim_satirlari()), [](const auto& bilgi) {
  std::string ad = bilgi.param.ad;
  if (ad == "panel_main" || ad == "yerel_main") {
    std::string komut = bilgi.param.komut;
    for (auto& c : komut)
      if (c == ':') c = '_';
    ad += "_" + komut;
  }
  return ad;
});

TEST(ErisimDenetimi, EslesenRetIzniYener) {
  ErisimTablosu tablo;
  Izin yerel{std::nullopt, {"*"}, {}};
  tablo.izinli["bildir"] = {yerel};
  tablo.reddedilen["bildir"] = {Izin{std::nullopt, {"p-*"}, {}}};
  CagiranKoken koken{CagiranKoken::Tur::yerel, std::nullopt};
  EXPECT_TRUE(erisim_var_mi(tablo, "bildir", koken, "main", "main"));
  EXPECT_FALSE(erisim_var_mi(tablo, "bildir", koken, "p-1", "p-1"));
}

TEST(ErisimDenetimi, GorunumDeseniPencereDeseniGibiKapsar) {
  ErisimTablosu tablo;
  tablo.izinli["rozet"] = {Izin{std::nullopt, {}, {"main"}}};
  CagiranKoken koken{CagiranKoken::Tur::yerel, std::nullopt};
  EXPECT_TRUE(erisim_var_mi(tablo, "rozet", koken, "p-1", "main"));
  EXPECT_FALSE(erisim_var_mi(tablo, "rozet", koken, "main", "p-1"));
  EXPECT_FALSE(erisim_var_mi(tablo, "rozet", koken, std::nullopt, std::nullopt));
}

TEST(ErisimDenetimi, HataMetni) {
  EXPECT_EQ(erisim_hatasi("bildir"), "Command bildir not allowed by ACL");
  EXPECT_EQ(erisim_hatasi("acici:ac"), "Command acici:ac not allowed by ACL");
}

}  // namespace
}  // namespace morvellan::platform
