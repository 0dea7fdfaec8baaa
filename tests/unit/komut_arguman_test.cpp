// Command arguments (exact keys, strict JSON types, the range of "sayi"), the cuts of "bildir"
// in Unicode scalar values, and what a notification is made of.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "bridge/arguman.hpp"
#include "bridge/bildir.hpp"
#include "bridge/kisaltma.hpp"

namespace morvellan {
namespace {

// One argument object with either the number it must yield or the error it must cause.
struct SayiSatiri {
  const char* ad;
  const char* argumanlar;  // JSON text of the argument object
  // An empty optional marks a row that must be refused. Zero could not serve as the mark, since it
  // is itself a valid result.
  std::optional<std::uint32_t> beklenen;
  // The complete message, compared for equality; nullptr in the accepted rows, where it is not
  // read.
  const char* hata;
};

class SayiArgumani : public testing::TestWithParam<SayiSatiri> {};

// A row follows one of two branches: an accepted value must equal the expected number, and a
// refused one must give the exact message.
TEST_P(SayiArgumani, YalnizcaAraliktakiTamsayi) {
  const auto& s = GetParam();
  // The text is really parsed, because the parser decides which kind of number arrives: 7 is
  // stored as unsigned, -1 as signed, and 2.0 or 1e3 as floating point.
  auto sonuc = sayi_argumani(nlohmann::json::parse(s.argumanlar), "rozet", "sayi");
  if (s.beklenen) {
    ASSERT_TRUE(sonuc) << sonuc.error().mesaj;
    EXPECT_EQ(*sonuc, *s.beklenen);
  } else {
    // The accepted value is streamed only if this assertion fails, and that is exactly when there
    // is one to show.
    ASSERT_FALSE(sonuc) << "kabul edildi: " << *sonuc;
    EXPECT_EQ(sonuc.error().mesaj, s.hata);
  }
}

// A wrong type and a number out of range share this message; only an absent key has one of its
// own. The upper limit is the largest 32-bit unsigned value.
constexpr const char* aralik_disi = "Command rozet: argument sayi must be an integer from 0 to 4294967295";
constexpr const char* eksik = "Command rozet: argument sayi is missing";

// The edges are 4294967295, which is accepted, and 4294967296, which must be refused and not wrap
// round to 0. 2.0 and 1e3 are whole numbers but arrive as floating point and are refused, as is
// 18446744073709551616, which no longer fits 64 bits and is also parsed as floating point. -0 is
// accepted as 0. Keys are compared exactly, so "Sayi" and "sayi " count as missing.
INSTANTIATE_TEST_SUITE_P(
    Tablo, SayiArgumani,
    testing::Values(SayiSatiri{"sifir", R"({"sayi":0})", 0u, nullptr},
                    SayiSatiri{"eksi_sifir", R"({"sayi":-0})", 0u, nullptr},
                    SayiSatiri{"bir", R"({"sayi":1})", 1u, nullptr},
                    SayiSatiri{"yedi", R"({"sayi":7})", 7u, nullptr},
                    SayiSatiri{"en_buyuk", R"({"sayi":4294967295})", 4294967295u, nullptr},
                    SayiSatiri{"fazla_uye", R"({"sayi":3,"Sayi":"x","baska":[]})", 3u, nullptr},
                    SayiSatiri{"eksi_bir", R"({"sayi":-1})", std::nullopt, aralik_disi},
                    SayiSatiri{"cok_eksi", R"({"sayi":-9223372036854775808})", std::nullopt, aralik_disi},
                    SayiSatiri{"kesirli", R"({"sayi":2.5})", std::nullopt, aralik_disi},
                    SayiSatiri{"kesirli_tam", R"({"sayi":2.0})", std::nullopt, aralik_disi},
                    SayiSatiri{"us", R"({"sayi":1e3})", std::nullopt, aralik_disi},
                    SayiSatiri{"tasan", R"({"sayi":4294967296})", std::nullopt, aralik_disi},
                    SayiSatiri{"cok_tasan", R"({"sayi":18446744073709551615})", std::nullopt, aralik_disi},
                    SayiSatiri{"u64_otesi", R"({"sayi":18446744073709551616})", std::nullopt, aralik_disi},
                    SayiSatiri{"metin", R"({"sayi":"3"})", std::nullopt, aralik_disi},
                    SayiSatiri{"null", R"({"sayi":null})", std::nullopt, aralik_disi},
                    SayiSatiri{"dogru", R"({"sayi":true})", std::nullopt, aralik_disi},
                    SayiSatiri{"dizi", R"({"sayi":[1]})", std::nullopt, aralik_disi},
                    SayiSatiri{"nesne", R"({"sayi":{}})", std::nullopt, aralik_disi},
                    SayiSatiri{"yok", R"({})", std::nullopt, eksik},
                    SayiSatiri{"buyuk_harf_anahtar", R"({"Sayi":1})", std::nullopt, eksik},
                    SayiSatiri{"bosluklu_anahtar", R"({"sayi ":1})", std::nullopt, eksik}),
    [](const auto& bilgi) { return std::string(bilgi.param.ad); });

struct MetinSatiri {
  const char* ad;
  const char* argumanlar;
  // An empty string here is a valid result; only an empty optional means refusal.
  std::optional<std::string> beklenen;
  const char* hata;
};

class MetinArgumani : public testing::TestWithParam<MetinSatiri> {};

// Same two branches as for numbers. Nothing is converted to text: a number or a boolean is
// refused.
TEST_P(MetinArgumani, YalnizcaJsonDizgisi) {
  const auto& s = GetParam();
  auto sonuc = metin_argumani(nlohmann::json::parse(s.argumanlar), "bildir", "baslik");
  if (s.beklenen) {
    ASSERT_TRUE(sonuc) << sonuc.error().mesaj;
    EXPECT_EQ(*sonuc, *s.beklenen);
  } else {
    ASSERT_FALSE(sonuc) << "kabul edildi: " << *sonuc;
    EXPECT_EQ(sonuc.error().mesaj, s.hata);
  }
}

constexpr const char* dizgi_degil = "Command bildir: argument baslik must be a string";

// The escaped row holds a zero byte, so its expected value is built with an explicit length of 4;
// without that it would end after the "a". An empty string is accepted as it stands.
INSTANTIATE_TEST_SUITE_P(
    Tablo, MetinArgumani,
    testing::Values(MetinSatiri{"dizgi", R"({"baslik":"Poliçe"})", "Poliçe", nullptr},
                    MetinSatiri{"bos", R"({"baslik":""})", "", nullptr},
                    MetinSatiri{"kacisli", R"({"baslik":"a\u0000b\n"})", std::string("a\0b\n", 4), nullptr},
                    MetinSatiri{"sayi", R"({"baslik":1})", std::nullopt, dizgi_degil},
                    MetinSatiri{"null", R"({"baslik":null})", std::nullopt, dizgi_degil},
                    MetinSatiri{"dogru", R"({"baslik":false})", std::nullopt, dizgi_degil},
                    MetinSatiri{"dizi", R"({"baslik":["x"]})", std::nullopt, dizgi_degil},
                    MetinSatiri{"nesne", R"({"baslik":{"x":"y"}})", std::nullopt, dizgi_degil},
                    MetinSatiri{"yok", R"({"metin":"x"})", std::nullopt, "Command bildir: argument baslik is missing"},
                    MetinSatiri{"buyuk_harf", R"({"BASLIK":"x"})", std::nullopt, "Command bildir: argument baslik is missing"}),
    [](const auto& bilgi) { return std::string(bilgi.param.ad); });

// An array has no keys to look up, so it must end in the ordinary message for a missing argument
// and not in a JSON exception.
TEST(Arguman, NesneOlmayanArgumanlarEksikSayilir) {
  auto sonuc = metin_argumani(nlohmann::json::array({"x"}), "tarayici", "url");
  ASSERT_FALSE(sonuc);
  EXPECT_EQ(sonuc.error().mesaj, "Command tarayici: argument url is missing");
}

// ---- Cuts -------------------------------------------------------------------------------------

std::string tekrar(std::string_view parca, std::size_t kez) {
  std::string s;
  // Appends the whole UTF-8 sequence each time, so 121 copies of "ğ" are 121 characters but 242
  // bytes.
  for (std::size_t i = 0; i < kez; ++i) s += parca;
  return s;
}

// The limit counts code points, neither bytes nor visible characters, and a cut must never split a
// UTF-8 sequence.
TEST(Kisaltma, KarakterlerUnicodeSkalerDegerlerleSayilir) {
  struct {
    const char* ad;
    std::string metin;
    // The greatest number of characters kept; a text of exactly this length stays whole, and 0
    // leaves nothing.
    std::size_t en_cok;
    std::string beklenen;
  } satirlar[] = {
      {"kisa", "Poliçe", 120, "Poliçe"},
      {"bos", "", 120, ""},
      {"tam_sinir", tekrar("a", 120), 120, tekrar("a", 120)},
      {"bir_fazla", tekrar("a", 121), 120, tekrar("a", 120)},
      {"iki_baytlik", tekrar("ğ", 121), 120, tekrar("ğ", 120)},
      {"uc_baytlik", tekrar("€", 301), 300, tekrar("€", 300)},
      // U+1F600, one character though two UTF-16 units and four bytes.
      {"duzlem_disi", tekrar("\xF0\x9F\x98\x80", 121), 120, tekrar("\xF0\x9F\x98\x80", 120)},
      {"karisik", "a\xF0\x9F\x98\x80" "b", 2, "a\xF0\x9F\x98\x80"},
      // "e" + U+0301 combining acute: the cut may fall between them.
      {"birlesen", tekrar("e\xCC\x81", 3), 3, "e\xCC\x81" "e"},
      // A flag is two regional indicators: one of them survives.
      {"bayrak", "\xF0\x9F\x87\xB9\xF0\x9F\x87\xB7", 1, "\xF0\x9F\x87\xB9"},
      {"sifir", "abc", 0, ""},
  };
  // Uses EXPECT, so one failing row does not hide the others, and adds the row's name to tell them
  // apart. In "karisik" a limit of 2 keeps the letter and the four-byte emoji, 5 of the 6 bytes.
  for (const auto& s : satirlar) EXPECT_EQ(ilk_karakterler(s.metin, s.en_cok), s.beklenen) << s.ad;
}

// The title is cut at 120 characters and the body at 300, and both inputs are one character too
// long. Different letters would reveal a mix-up of the two.
TEST(BildirimIcerigi, KesimlerVeBosGovde) {
  auto icerik = bildirim_icerigi(tekrar("B", 121), tekrar("m", 301));
  EXPECT_EQ(icerik.baslik, tekrar("B", 120));
  // The body is optional and has to be present before it is dereferenced.
  ASSERT_TRUE(icerik.govde);
  EXPECT_EQ(*icerik.govde, tekrar("m", 300));

  // An empty body is left out altogether instead of being passed on as an empty string.
  auto bos_govde = bildirim_icerigi("Yenileme", "");
  EXPECT_EQ(bos_govde.baslik, "Yenileme");
  EXPECT_FALSE(bos_govde.govde);

  // The title gets no such treatment: when empty it stays an empty string, and the body is kept.
  auto bos_baslik = bildirim_icerigi("", "metin");
  EXPECT_EQ(bos_baslik.baslik, "");
  EXPECT_EQ(bos_baslik.govde, std::optional<std::string>("metin"));
}

}  // namespace
}  // namespace morvellan
