// The bridge's wire form (the call in the request address, the reply body) and the completion
// that answers a call exactly once.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/kopru/cagri.hpp"
#include "platform/kopru/istek.hpp"
#include "platform/kopru/kopru.hpp"
#include "platform/kopru/sayfa_betikleri.hpp"

namespace morvellan::platform {
namespace {

// Escapes byte by byte, so a character of several UTF-8 bytes becomes several escapes: "ğ" is C4
// 9F and comes out as %C4%9F. Only ASCII letters, digits and - _ . ~ pass unchanged.
std::string yuzde_kodla(std::string_view metin) {
  static const char* onaltilik = "0123456789ABCDEF";
  std::string cikti;
  // The unsigned type matters: as a negative char, a byte such as 0xC4 would make c >> 4 index in
  // front of the digit table.
  for (unsigned char c : metin) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      cikti.push_back(static_cast<char>(c));
    } else {
      cikti += '%';
      cikti += onaltilik[c >> 4];
      cikti += onaltilik[c & 15];
    }
  }
  return cikti;
}

// The whole JSON text goes behind the question mark as one escaped piece, with no name=value
// pairs.
std::string istek_adresi(std::string_view json) { return "morvellan-kopru://cagri/?" + yuzde_kodla(json); }

// The unknown key "fazla" must not make the call fail, and "Ağ" has to come back whole from its
// escaped bytes.
TEST(KopruIstegi, KomutVeArgumanlarOkunur) {
  auto sonuc = istegi_coz(istek_adresi(R"({"komut":"bildir","argumanlar":{"baslik":"Ağ","metin":"x"},"fazla":1})"));
  ASSERT_TRUE(sonuc) << sonuc.error().mesaj;
  EXPECT_EQ(sonuc->komut, "bildir");
  EXPECT_EQ(sonuc->argumanlar["baslik"], "Ağ");
  EXPECT_EQ(sonuc->argumanlar["metin"], "x");
}

TEST(KopruIstegi, SayfaninKodladigiBicim) {
  // encodeURIComponent leaves !'()* alone.
  auto sonuc = istegi_coz("morvellan-kopru://cagri/?%7B%22komut%22%3A%22rozet%22%2C%22argumanlar%22%3A%7B%22sayi%22%3A3%7D%7D");
  // The address is written out by hand, so this case does not lean on yuzde_kodla. The count must
  // arrive as the JSON number 3, not as text.
  ASSERT_TRUE(sonuc) << sonuc.error().mesaj;
  EXPECT_EQ(sonuc->komut, "rozet");
  EXPECT_EQ(sonuc->argumanlar["sayi"], 3);
}

// ad becomes the end of the test's name, so it has to be unique and made of letters, digits and
// underscores. hata is the complete message, not a part of it.
struct BozukSatir {
  const char* ad;
  std::string uri;
  std::string hata;
};

class BozukIstek : public testing::TestWithParam<BozukSatir> {};

TEST_P(BozukIstek, AcikHataVerir) {
  auto sonuc = istegi_coz(GetParam().uri);
  ASSERT_FALSE(sonuc);
  EXPECT_EQ(sonuc.error().mesaj, GetParam().hata);
}

INSTANTIATE_TEST_SUITE_P(
    Tablo, BozukIstek,
    testing::Values(
        BozukSatir{"sorgu_yok", "morvellan-kopru://cagri/", "Invalid bridge call: no call in the request"},
        BozukSatir{"yarim_yuzde", "morvellan-kopru://cagri/?%7", "Invalid bridge call: bad percent-encoding"},
        BozukSatir{"gecersiz_yuzde", "morvellan-kopru://cagri/?%zz", "Invalid bridge call: bad percent-encoding"},
        BozukSatir{"json_degil", istek_adresi("komut=bildir"), "Invalid bridge call: not JSON"},
        BozukSatir{"bos", "morvellan-kopru://cagri/?", "Invalid bridge call: not JSON"},
        BozukSatir{"yarim_json", istek_adresi(R"({"komut":"bildir")"), "Invalid bridge call: not JSON"},
        BozukSatir{"gecersiz_utf8", "morvellan-kopru://cagri/?%7B%22komut%22%3A%22%FF%22%2C%22argumanlar%22%3A%7B%7D%7D",
                   "Invalid bridge call: not JSON"},
        BozukSatir{"yalniz_vekil", istek_adresi(R"({"komut":"\ud800","argumanlar":{}})"), "Invalid bridge call: not JSON"},
        BozukSatir{"dizi", istek_adresi(R"(["bildir",{}])"), "Invalid bridge call: not an object"},
        BozukSatir{"komut_yok", istek_adresi(R"({"argumanlar":{}})"), "Invalid bridge call: \"komut\" must be a string"},
        BozukSatir{"komut_sayi", istek_adresi(R"({"komut":1,"argumanlar":{}})"), "Invalid bridge call: \"komut\" must be a string"},
        BozukSatir{"argumanlar_yok", istek_adresi(R"({"komut":"bildir"})"),
                   "Invalid bridge call: \"argumanlar\" must be an object"},
        BozukSatir{"argumanlar_dizi", istek_adresi(R"({"komut":"bildir","argumanlar":[]})"),
                   "Invalid bridge call: \"argumanlar\" must be an object"},
        BozukSatir{"argumanlar_null", istek_adresi(R"({"komut":"bildir","argumanlar":null})"),
                   "Invalid bridge call: \"argumanlar\" must be an object"}),
    [](const auto& bilgi) { return std::string(bilgi.param.ad); });

// The limit counts decoded bytes: the accepted call is exactly en_buyuk_cagri bytes of JSON,
// although its escaped quotes and braces make the address longer.
TEST(KopruIstegi, SinirdakiBoyutGecerAsanReddedilir) {
  const std::string bas = R"({"komut":"bildir","argumanlar":{"baslik":")", son = R"("}})";
  // The subtraction is unsigned, so en_buyuk_cagri must stay larger than the fixed text around the
  // filler.
  std::string tam(en_buyuk_cagri - bas.size() - son.size(), 'a');
  auto sinirda = istegi_coz(istek_adresi(bas + tam + son));
  ASSERT_TRUE(sinirda) << sinirda.error().mesaj;
  auto asan = istegi_coz(istek_adresi(bas + tam + "a" + son));
  ASSERT_FALSE(asan);
  EXPECT_EQ(asan.error().mesaj, "Invalid bridge call: too large");
  // Far too large is refused before decoding.
  auto cok = istegi_coz("morvellan-kopru://cagri/?" + std::string(3 * en_buyuk_cagri + 1, '%'));
  // One byte takes at most three characters in escaped form, so 3 * en_buyuk_cagri + 1 characters
  // can't fit the limit. A run of bare % signs is also bad encoding; getting "too large" shows
  // that the length is looked at first.
  ASSERT_FALSE(cok);
  EXPECT_EQ(cok.error().mesaj, "Invalid bridge call: too large");
}

TEST(KopruIstegi, DerinIcIceDegerReddedilir) {
  // Puts derinlik nested arrays into "baslik", so the whole call is derinlik + 2 levels deep.
  // en_derin_cagri - 2 lands exactly on the limit, and one more is refused.
  auto ic_ice = [](std::size_t derinlik) {
    return R"({"komut":"bildir","argumanlar":{"baslik":)" + std::string(derinlik, '[') + std::string(derinlik, ']') + "}}";
  };
  // The call's own object and its arguments are two levels.
  EXPECT_TRUE(istegi_coz(istek_adresi(ic_ice(en_derin_cagri - 2))));
  auto derin = istegi_coz(istek_adresi(ic_ice(en_derin_cagri - 1)));
  ASSERT_FALSE(derin);
  EXPECT_EQ(derin.error().mesaj, "Invalid bridge call: nested too deeply");
  // Only the refusal is checked here, not which limit caused it.
  auto cok_derin = istegi_coz(istek_adresi(ic_ice(200000)));
  ASSERT_FALSE(cok_derin);
  // Brackets inside strings are text, not nesting.
  auto dizgide = istegi_coz(istek_adresi(R"({"komut":"bildir","argumanlar":{"baslik":")" + std::string(1000, '[') + R"(\"[["}})"));
  // The text also holds an escaped quote followed by brackets: a depth count that took \" for the
  // end of the string would lose track of what is text.
  ASSERT_TRUE(dizgide) << dizgide.error().mesaj;
}

TEST(KopruYaniti, SonucYaDaHata) {
  EXPECT_EQ(yanit_govdesi(nlohmann::json(nullptr)), R"({"tamam":null})");
  EXPECT_EQ(yanit_govdesi(nlohmann::json("3.1.0")), R"({"tamam":"3.1.0"})");
  EXPECT_EQ(yanit_govdesi(hata("Yalnızca panel sayfaları açılabilir")), R"({"hata":"Yalnızca panel sayfaları açılabilir"})");
  // A stray byte in a text can't make the answer fail.
  auto bozuk = nlohmann::json::parse(yanit_govdesi(hata("a\xff" "b")));
  // The lone byte FF becomes U+FFFD, which is EF BF BD in UTF-8. The literals are split because b
  // is a hex digit and would otherwise be read as part of the escape.
  EXPECT_EQ(bozuk["hata"], "a\xef\xbf\xbd" "b");
}

// ---- Completion -------------------------------------------------------------------------------

TEST(Tamamlama, YalnizcaIlkYanitSayilir) {
  // Declared outside the block so that the check also covers whatever the destructors of t and
  // kopya might deliver.
  std::vector<std::string> gelen;
  {
    Tamamlama t([&](Sonuc<nlohmann::json> s) { gelen.push_back(s ? s->dump() : "hata:" + s.error().mesaj); });
    // Copies share one state: the answer given through kopya marks t as completed too, and the two
    // later answers through t are dropped.
    auto kopya = t;
    EXPECT_FALSE(t.tamamlandi());
    kopya.tamamla(nullptr);
    EXPECT_TRUE(t.tamamlandi());
    t.hata_ver("ikinci");
    t.tamamla(1);
  }
  EXPECT_EQ(gelen, std::vector<std::string>{"null"});
}

TEST(Tamamlama, YanitsizKalirsaHataylaBiter) {
  std::vector<std::string> gelen;
  {
    Tamamlama t([&](Sonuc<nlohmann::json> s) { gelen.push_back(s ? s->dump() : s.error().mesaj); });
    auto kopya = t;
    { auto baska = kopya; }
    // The inner copy is already gone here. Only when the last copy goes does an unanswered call
    // end with yanitsiz_bitti_hatasi.
    EXPECT_TRUE(gelen.empty()) << "kopyalar dururken çağrı bitmemeli";
  }
  EXPECT_EQ(gelen, std::vector<std::string>{std::string(yanitsiz_bitti_hatasi)});
}

TEST(Tamamlama, IsParcaciklarindanBirKezYanitlanir) {
  // Atomic because the callback runs on whichever worker answers first.
  std::atomic<int> yanit_sayisi{0};
  {
    Tamamlama t([&](Sonuc<nlohmann::json>) { ++yanit_sayisi; });
    // Declared after t, so destroyed before it: each jthread joins in its destructor, and every
    // worker has tried to answer by the time the block ends.
    std::vector<std::jthread> isciler;
    // Every worker holds its own copy of t. Odd numbers answer with a result and even ones with an
    // error, so both kinds compete for the single answer.
    for (int i = 0; i < 8; ++i) isciler.emplace_back([t, i] { i % 2 ? t.tamamla(i) : t.hata_ver("x"); });
  }
  EXPECT_EQ(yanit_sayisi.load(), 1);
}

TEST(KomutHatalari, Metinler) {
  EXPECT_EQ(komut_bulunamadi_hatasi("Bildir"), "Command Bildir not found");
}

// The page scripts and the bridge scheme must name the same address.
TEST(SayfaBetikleri, TasimaKopruSemasinaGider) {
  EXPECT_NE(tasima_betigi.find(std::string(kopru_semasi) + "://cagri/?"), std::string_view::npos);
}

}  // namespace
}  // namespace morvellan::platform
