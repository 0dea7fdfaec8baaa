// Embedded assets: Brotli decoding, the asset table lookup behind the "morvellan" scheme, and the
// pages and icons that the build embeds.
#include <brotli/encode.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "lib/gomulu_varliklar.hpp"
#include "platform/urun_simgesi.hpp"
#include "platform/varlik_semasi.hpp"
#include "yapilandirma_kaydi.hpp"

namespace morvellan::platform {
namespace {

// Compresses in one call, the input side for the decoder tests. A failed call is reported as a
// test failure, but the function still returns.
std::vector<std::uint8_t> sikistir(std::string_view veri, int kalite) {
  std::vector<std::uint8_t> cikti(BrotliEncoderMaxCompressedSize(veri.size()) + 16);
  // Goes in as the buffer's capacity and comes back as the number of bytes written, to which the
  // buffer is then cut.
  std::size_t boyut = cikti.size();
  const bool tamam =
      BrotliEncoderCompress(kalite, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, veri.size(),
                            reinterpret_cast<const std::uint8_t*>(veri.data()), &boyut, cikti.data());
  EXPECT_TRUE(tamam);
  cikti.resize(boyut);
  return cikti;
}

// The fixed seed gives the same bytes on each run, since the standard defines the output of
// mt19937, so a failure can be repeated. Such data hardly compresses, which keeps the encoded
// stream about as long as the input.
std::string rastgele(std::size_t boyut) {
  std::mt19937 uretec(7);
  std::string s(boyut, '\0');
  for (auto& c : s) c = static_cast<char>(uretec() & 0xff);
  return s;
}

// ---- Brotli round trip ------------------------------------------------------------------------

struct GidisDonus {
  // Used as the test's name: unique in the table, with letters, digits and underscores only.
  const char* ad;
  std::string veri;
  // Brotli quality, from 0 (fastest) to 11 (densest).
  int kalite;
};

class BrotliGidisDonus : public testing::TestWithParam<GidisDonus> {};

// Compresses the row's data and expects brotli_coz to give back the same bytes, with no output
// limit passed.
TEST_P(BrotliGidisDonus, CozulenVeriAslinaEsittir) {
  const auto& satir = GetParam();
  const auto sikistirilmis = sikistir(satir.veri, satir.kalite);
  auto cozulen = brotli_coz(sikistirilmis);
  ASSERT_TRUE(cozulen) << cozulen.error().mesaj;
  EXPECT_EQ(cozulen->size(), satir.veri.size());
  // EXPECT_TRUE on the comparison keeps a mismatch from printing both strings, up to 3 MiB each;
  // the size check above still tells whether data was lost or added.
  EXPECT_TRUE(*cozulen == satir.veri);
}

// The "bos" row is not an empty input to the decoder: even empty data encodes to a stream of at
// least one byte. A decoder input of zero bytes is an error, which the "bos_girdi" row further
// down covers.
INSTANTIATE_TEST_SUITE_P(
    Satirlar, BrotliGidisDonus,
    testing::Values(GidisDonus{"bos", "", 11},
                    GidisDonus{"turkce_metin", "Morvellan açılıyor… İnternet bağlantısı yok", 11},
                    // Several output buffers from a tiny input: the decoder asks for more room.
                    GidisDonus{"yuksek_oran", std::string(3 * 1024 * 1024, 'a'), 11},
                    // Incompressible and larger than one output buffer, at the fastest setting.
                    GidisDonus{"rastgele_1mib", rastgele(1024 * 1024), 0},
                    GidisDonus{"sifir_baytlar", std::string(70000, '\0'), 5}),
    [](const auto& bilgi) { return std::string(bilgi.param.ad); });

// ---- Brotli input that must be refused --------------------------------------------------------

TEST(BrotliCoz, BozukVeyaEksikVeriHataVerir) {
  // Random bytes stay near 50000 after compression, so there is plenty to cut from; the size check
  // guards the tail arithmetic below.
  const auto tam = sikistir(rastgele(50000), 5);
  ASSERT_GT(tam.size(), 100u);

  // Loses its last 10 bytes, so the decoder runs out of input before the stream ends.
  std::vector<std::uint8_t> eksik(tam.begin(), tam.end() - 10);
  std::vector<std::uint8_t> fazlali = tam;
  // The stream before this byte is complete and valid, so the row demands that leftover input is
  // refused and not ignored.
  fazlali.push_back(0x00);
  // Brotli carries no checksum, so only a malformed stream is detectable: this header asks for
  // the large-window format, which plain RFC 7932 streams never use.
  std::vector<std::uint8_t> bozuk = tam;
  bozuk[0] = 0x11;
  const std::vector<std::uint8_t> cop{'<', 'h', 't', 'm', 'l', '>'};

  // The spans only point into the vectors above, which must stay alive and unchanged while the
  // table is used.
  struct {
    const char* ad;
    std::span<const std::uint8_t> veri;
  } satirlar[] = {
      {"eksik", eksik}, {"fazladan_bayt", fazlali}, {"bozuk", bozuk}, {"duz_metin", cop}, {"bos_girdi", {}},
  };
  // The checks in the loop are non-fatal and carry the row's name, so one accepted input doesn't
  // hide the results of the others.
  for (const auto& s : satirlar) {
    auto sonuc = brotli_coz(s.veri);
    EXPECT_FALSE(sonuc) << s.ad;
    // The error is read only when there is one.
    if (!sonuc) {
      EXPECT_FALSE(sonuc.error().mesaj.empty()) << s.ad;
    }
  }
}

// The limit counts decoded bytes and is inclusive: 100000 bytes are refused at 99999 and accepted
// at 100000. The compressed input is far smaller than either, so its size can't be what decides.
TEST(BrotliCoz, SinirdanBuyukCiktiyiReddeder) {
  const auto sikistirilmis = sikistir(std::string(100000, 'x'), 11);
  EXPECT_FALSE(brotli_coz(sikistirilmis, 99999));
  auto tam_sinir = brotli_coz(sikistirilmis, 100000);
  ASSERT_TRUE(tam_sinir) << tam_sinir.error().mesaj;
  EXPECT_EQ(tam_sinir->size(), 100000u);
}

// ---- Asset table lookup -----------------------------------------------------------------------

constexpr std::string_view host = "uygulama.invalid";
// A single byte will do, because the lookup tests look at which row is found and never decode its
// content.
constexpr std::uint8_t sayfa_baytlari[] = {1};
constexpr std::uint8_t stil_baytlari[] = {2};
// Paths are stored with their leading slash, in the form in which they follow the host in an
// address.
constexpr Varlik tablo[] = {
    {"/index.html", "text/html; charset=utf-8", sayfa_baytlari},
    {"/a/stil.css", "text/css; charset=utf-8", stil_baytlari},
};

struct Istek {
  const char* ad;
  const char* adres;
  const char* beklenen;  // path of the asset served, or null for not found
};

class VarlikBul : public testing::TestWithParam<Istek> {};

// A request must give either the row with the expected path or null; there is no fallback page.
TEST_P(VarlikBul, YalnizcaKendiAdresindekiVarligiVerir) {
  const auto& satir = GetParam();
  // The result points into tablo, so nothing has to be released.
  const Varlik* bulunan = varlik_bul(tablo, host, satir.adres);
  if (!satir.beklenen) {
    // The message is evaluated only if the check fails, and then the pointer is not null, so
    // reading yol is fine here.
    EXPECT_EQ(bulunan, nullptr) << "served " << bulunan->yol;
  } else {
    // Fatal, because the next line dereferences the pointer.
    ASSERT_NE(bulunan, nullptr);
    EXPECT_EQ(bulunan->yol, satir.beklenen);
  }
}

// The scheme matches in either case and a query or fragment is ignored, but the path is compared
// as written: "%69ndex.html" is not decoded, "/a/../index.html" is not resolved and "INDEX.HTML"
// is another name. The host must match whole, as an added ".example" or "x." shows, and user names
// and ports are refused. In "uygulama.invalid?/index.html" the '?' ends the host, so what follows
// is a query and the path is empty.
INSTANTIATE_TEST_SUITE_P(
    Satirlar, VarlikBul,
    testing::Values(Istek{"sayfa", "morvellan://uygulama.invalid/index.html", "/index.html"},
                    Istek{"alt_klasor", "morvellan://uygulama.invalid/a/stil.css", "/a/stil.css"},
                    Istek{"sorgu_yok_sayilir", "morvellan://uygulama.invalid/index.html?x=1", "/index.html"},
                    Istek{"parca_yok_sayilir", "morvellan://uygulama.invalid/index.html#b", "/index.html"},
                    Istek{"buyuk_harfli_sema", "MORVELLAN://uygulama.invalid/index.html", "/index.html"},
                    Istek{"kok", "morvellan://uygulama.invalid/", nullptr},
                    Istek{"yolsuz", "morvellan://uygulama.invalid", nullptr},
                    Istek{"bilinmeyen_yol", "morvellan://uygulama.invalid/yok.html", nullptr},
                    Istek{"buyuk_harfli_yol", "morvellan://uygulama.invalid/INDEX.HTML", nullptr},
                    Istek{"sonda_egik_cizgi", "morvellan://uygulama.invalid/index.html/", nullptr},
                    Istek{"yuzde_kodlu_yol", "morvellan://uygulama.invalid/%69ndex.html", nullptr},
                    Istek{"ust_klasor", "morvellan://uygulama.invalid/a/../index.html", nullptr},
                    Istek{"disk_yolu", "morvellan://uygulama.invalid/etc/passwd", nullptr},
                    Istek{"baska_host", "morvellan://baska.invalid/index.html", nullptr},
                    Istek{"host_uzantisi", "morvellan://uygulama.invalid.example/index.html", nullptr},
                    Istek{"alt_alan", "morvellan://x.uygulama.invalid/index.html", nullptr},
                    Istek{"hostsuz", "morvellan:///index.html", nullptr},
                    Istek{"egik_cizgisiz", "morvellan:uygulama.invalid/index.html", nullptr},
                    Istek{"sorgu_hostta", "morvellan://uygulama.invalid?/index.html", nullptr},
                    Istek{"kullanici_adi", "morvellan://ad@uygulama.invalid/index.html", nullptr},
                    Istek{"port", "morvellan://uygulama.invalid:8443/index.html", nullptr},
                    Istek{"https", "https://uygulama.invalid/index.html", nullptr},
                    Istek{"dosya", "file:///index.html", nullptr},
                    Istek{"bos", "", nullptr},
                    Istek{"cop", "::::", nullptr}),
    [](const auto& bilgi) { return std::string(bilgi.param.ad); });

// A leading slash in the page's path is optional and must not end up doubled. The result is then
// fed to varlik_bul, which ties the builder and the lookup to one address form.
TEST(YerelSayfaAdresi, GomuluSayfaYolunuSemaAdresineCevirir) {
  EXPECT_EQ(yerel_sayfa_adresi(host, "index.html"), "morvellan://uygulama.invalid/index.html");
  EXPECT_EQ(yerel_sayfa_adresi(host, "/index.html"), "morvellan://uygulama.invalid/index.html");
  // What the window loads is what the scheme answers.
  const Varlik* v = varlik_bul(tablo, host, yerel_sayfa_adresi(host, "index.html"));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->yol, "/index.html");
}

// The scheme decides, in either case, and it must match whole: "morvellanx" begins with the right
// letters and is still refused. The right host under https is not enough, and a bare path has no
// scheme.
TEST(YerelVarlikAdresiMi, YalnizcaVarlikSemasiniTanir) {
  EXPECT_TRUE(yerel_varlik_adresi_mi("morvellan://uygulama.invalid/index.html"));
  EXPECT_TRUE(yerel_varlik_adresi_mi("MORVELLAN://uygulama.invalid/index.html"));
  EXPECT_FALSE(yerel_varlik_adresi_mi("https://panel.morvellan.com.tr/"));
  EXPECT_FALSE(yerel_varlik_adresi_mi("https://uygulama.invalid/index.html"));
  EXPECT_FALSE(yerel_varlik_adresi_mi("morvellanx://uygulama.invalid/index.html"));
  EXPECT_FALSE(yerel_varlik_adresi_mi("index.html"));
  EXPECT_FALSE(yerel_varlik_adresi_mi(""));
}

// ---- What the build embedded ------------------------------------------------------------------

std::string dosya_oku(const std::string& yol) {
  // Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
  // string, not an error, so the caller has to check for that.
  std::ifstream f(yol, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Follows the way of a real request: build the address, look it up in the embedded table, decode
// the content, then compare it byte for byte with the configured page on disk.
TEST(GomuluSayfalar, BaslangicSayfasiYapilandirilmisKopyasinaEsittir) {
  const auto sayfalar = morvellan::gomulu_sayfalar();
  const Varlik* sayfa = varlik_bul(sayfalar, kayit::yerel_varlik_host,
                                   yerel_sayfa_adresi(kayit::yerel_varlik_host, "index.html"));
  ASSERT_NE(sayfa, nullptr);
  EXPECT_EQ(sayfa->tur, "text/html; charset=utf-8");
  auto html = brotli_coz(sayfa->brotli);
  ASSERT_TRUE(html) << html.error().mesaj;
  const std::string beklenen = dosya_oku(std::string(MORVELLAN_SAYFA_KLASORU) + "/index.html");
  // Without this, a missing file and an empty embedded page would count as equal.
  ASSERT_FALSE(beklenen.empty());
  EXPECT_TRUE(*html == beklenen);
}

// Searches the decoded text of the page and does not render it, so it depends on exact spellings
// such as the quotes around the panel address and the heading's tags.
TEST(GomuluSayfalar, SayfaPanelKokenineGiderVeBaskaHicbirSeyYuklemez) {
  // Takes the first embedded page without looking at its path, so the start page has to stay first
  // in the table.
  auto html = brotli_coz(morvellan::gomulu_sayfalar().front().brotli);
  ASSERT_TRUE(html);
  // The target is the root of the panel origin of this build's record.
  EXPECT_NE(html->find("\"" + std::string(kayit::panel_kokeni) + "/\""), std::string::npos);
  EXPECT_EQ(html->find("@MORVELLAN_"), std::string::npos) << "placeholder left in the page";
  EXPECT_NE(html->find("<h1>Morvellan açılıyor…</h1>"), std::string::npos);
  // The mark is drawn inline from icons/mark.svg.
  EXPECT_NE(html->find("stroke-width=\"3.6\""), std::string::npos);
  // Nothing outside the document: no src/href attributes, no imports, no url() but the inline
  // gradient reference.
  for (const char* desen : {R"(\bsrc\s*=)", R"(\bhref\s*=)", R"(@import)", R"(url\(\s*[^#\s])"}) {
    // The patterns ignore case and allow spaces before '='. The last one needs a character after
    // "url(" that is neither '#' nor white space: "url(x" is found, while "url(#g)" and "url( #g)"
    // are not, since a space can't stand in for that character.
    EXPECT_FALSE(std::regex_search(*html, std::regex(desen, std::regex::icase))) << desen;
  }
}

TEST(GomuluSimgeler, UrunIsaretiUcBoyuttaCozulur) {
  const auto simgeler = morvellan::gomulu_simgeler();
  // Fatal, because the loop uses the same index for boyutlar, which has three entries.
  ASSERT_EQ(simgeler.size(), 3u);
  // Width and height in pixels, in the order in which the icons are embedded.
  const int boyutlar[] = {32, 128, 256};
  for (std::size_t i = 0; i < simgeler.size(); ++i) {
    auto resim = png_coz(simgeler[i]);
    ASSERT_TRUE(resim) << resim.error().mesaj;
    EXPECT_EQ(gdk_pixbuf_get_width(resim->get()), boyutlar[i]);
    EXPECT_EQ(gdk_pixbuf_get_height(resim->get()), boyutlar[i]);
    // An icon without an alpha channel would be drawn with an opaque background.
    EXPECT_TRUE(gdk_pixbuf_get_has_alpha(resim->get()));
  }
}

TEST(PngCoz, PngOlmayanVeriHataVerir) {
  // Begins like the PNG signature and then departs from it, so a check of the first four bytes
  // alone would not be enough to refuse it.
  const std::uint8_t cop[] = {0x89, 'P', 'N', 'G', 0, 1, 2, 3};
  EXPECT_FALSE(png_coz(cop));
  EXPECT_FALSE(png_coz({}));
  const auto simge = morvellan::gomulu_simgeler().front();
  EXPECT_FALSE(png_coz(simge.first(simge.size() / 2)));
  // A PNG closes with the IEND chunk and its checksum, so the pixel data is already complete when
  // the last byte is missing. The row demands that the file's end is checked too, not just that an
  // image came out.
  EXPECT_FALSE(png_coz(simge.first(simge.size() - 1)));
}

}  // namespace
}  // namespace morvellan::platform
