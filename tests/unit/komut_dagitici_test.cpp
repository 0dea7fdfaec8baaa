// The command dispatcher: names matched byte for byte, calls that fail before anything happens
// (arguments, no calling window), and the address checks of "pencere" on the worker.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "bridge/komut_dagitici.hpp"
#include "bridge/pencere.hpp"
#include "bridge/rozet.hpp"
#include "yapilandirma_kaydi.hpp"

namespace morvellan {
namespace {

using platform::KomutCagrisi;
using platform::Sonuc;
using platform::Tamamlama;

struct Cagri {
  std::shared_ptr<std::promise<Sonuc<nlohmann::json>>> vaat = std::make_shared<std::promise<Sonuc<nlohmann::json>>>();
  std::future<Sonuc<nlohmann::json>> gelecek = vaat->get_future();
  Tamamlama tamamlama{[v = vaat](Sonuc<nlohmann::json> s) { v->set_value(std::move(s)); }};

  KomutCagrisi olustur(std::string ad, const char* argumanlar) const {
    // No shell here: only paths that end before the shell is needed can run.
    return KomutCagrisi{std::move(ad), nlohmann::json::parse(argumanlar), platform::Uygulama(nullptr),
                        std::nullopt, tamamlama};
  }

  // The error text the call was answered with (the deadline only guards against a hang).
  std::string hata() {
    if (gelecek.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return "(yanıt yok)";
    auto sonuc = gelecek.get();
    return sonuc ? "(başarılı: " + sonuc->dump() + ")" : sonuc.error().mesaj;
  }
};

TEST(KomutDagitici, TanimadigiAdlariReddeder) {
  for (const char* ad : {"Bildir", "bildir ", " bildir", "ROZET", "pencerE", "tarayıcı", "", "uygulama:surum",
                         "iletisim:mesaj"}) {
    Cagri c;
    EXPECT_FALSE(komutu_dagit(c.olustur(ad, R"({"baslik":"x","metin":"y"})"))) << "'" << ad << "'";
    EXPECT_FALSE(c.tamamlama.tamamlandi()) << "reddedilen çağrıyı dağıtıcı yanıtlamamalı: " << ad;
  }
}

struct HataSatiri {
  const char* ad;
  const char* komut;
  const char* argumanlar;
  std::string hata;
};

class KomutHatasi : public testing::TestWithParam<HataSatiri> {};

TEST_P(KomutHatasi, CagriHataylaBiter) {
  const auto& s = GetParam();
  Cagri c;
  ASSERT_TRUE(komutu_dagit(c.olustur(s.komut, s.argumanlar)));
  EXPECT_EQ(c.hata(), s.hata);
}

std::string panel_http() {
  return "http://" + std::string(kayit::panel_host) + "/policeler";
}

INSTANTIATE_TEST_SUITE_P(
    Tablo, KomutHatasi,
    testing::Values(
        HataSatiri{"bildir_metin_yok", "bildir", R"({"baslik":"x"})", "Command bildir: argument metin is missing"},
        HataSatiri{"bildir_baslik_sayi", "bildir", R"({"baslik":1,"metin":"x"})",
                   "Command bildir: argument baslik must be a string"},
        HataSatiri{"bildir_once_baslik", "bildir", R"({"metin":2})", "Command bildir: argument baslik is missing"},
        HataSatiri{"rozet_pencere_yok", "rozet", R"({"sayi":1})", std::string(pencere_yok_hatasi)},
        HataSatiri{"tarayici_url_yok", "tarayici", R"({})", "Command tarayici: argument url is missing"},
        HataSatiri{"tarayici_url_sayi", "tarayici", R"({"url":5})", "Command tarayici: argument url must be a string"},
        HataSatiri{"pencere_url_yok", "pencere", R"({})", "Command pencere: argument url is missing"},
        HataSatiri{"pencere_yol", "pencere", R"({"url":"/policeler"})", "Geçersiz adres"},
        HataSatiri{"pencere_bos", "pencere", R"({"url":""})", "Geçersiz adres"},
        HataSatiri{"pencere_cop", "pencere", R"({"url":"https://"})", "Geçersiz adres"},
        HataSatiri{"pencere_baska_host", "pencere", R"({"url":"https://www.morvellan.com.tr/"})",
                   "Yalnızca panel sayfaları açılabilir"},
        HataSatiri{"pencere_mailto", "pencere", R"({"url":"mailto:destek@morvellan.com.tr"})",
                   "Yalnızca panel sayfaları açılabilir"}),
    [](const auto& bilgi) { return std::string(bilgi.param.ad); });

// The http form of the panel depends on the record this build carries.
TEST(KomutDagitici, PencereHttpPaneliReddeder) {
  Cagri c;
  nlohmann::json argumanlar{{"url", panel_http()}};
  ASSERT_TRUE(komutu_dagit(c.olustur("pencere", argumanlar.dump().c_str())));
  EXPECT_EQ(c.hata(), "Yalnızca panel sayfaları açılabilir");
}

TEST(PencereAdresi, PanelSayfalariGecer) {
  const std::string host(kayit::panel_host);
  struct {
    std::string url;
    std::string hata;  // empty: accepted
  } satirlar[] = {
      {std::string(kayit::panel_kokeni) + "/policeler?durum=yaklasan", ""},
      {"https://" + host + ":8443/notlar", ""},
      {"HTTPS://" + host + "/", ""},
      {"https://ali@" + host + "/", ""},
      {"http://" + host + "/", "Yalnızca panel sayfaları açılabilir"},
      {"https://a." + host + "/", "Yalnızca panel sayfaları açılabilir"},
      {"https://" + host + "./", "Yalnızca panel sayfaları açılabilir"},
      {"/notlar", "Geçersiz adres"},
      {"notlar", "Geçersiz adres"},
  };
  for (const auto& s : satirlar) {
    auto sonuc = pencere_adresi(s.url);
    if (s.hata.empty())
      EXPECT_TRUE(sonuc) << s.url << ": " << sonuc.error().mesaj;
    else
      EXPECT_EQ(sonuc ? "(kabul)" : sonuc.error().mesaj, s.hata) << s.url;
  }
}

}  // namespace
}  // namespace morvellan
