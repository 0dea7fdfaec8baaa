// The asset scheme in a real web view, without the client around it: what a page and a top-level
// load get for known and unknown addresses, and that every request ends (a request left
// unfinished would hang its load). Needs a display (ctest runs it under xvfb-run).
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/gnesne.hpp"
#include "platform/varlik_semasi.hpp"

namespace morvellan::platform {
namespace {

// Serves a two-entry asset table through the custom scheme in an ephemeral WebKit context and
// checks what the web view reports back. Each suite makes one context; each test gets its own
// offscreen window and view, whose load signals write into the fixture's yukleme_. A test calls
// yukle first, which pumps the main loop until the load finishes, and then reads the status code
// or runs script in the loaded page. Loads and scripts advance only while that loop runs, so both
// wait through dongu_bekle, whose time limit turns a hanging request into a failed test.
constexpr const char* host = "uygulama.invalid";
// No <meta charset>: the scheme's content type alone must make the page read as UTF-8.
const std::string sayfa = "<!doctype html><title>Açıldı…</title><p>Sayfa</p>";

std::vector<std::uint8_t> sikistir(const std::string& veri) {
  std::vector<std::uint8_t> cikti(BrotliEncoderMaxCompressedSize(veri.size()) + 16);
  // Goes in as the buffer's capacity and comes out as the compressed length, which the resize
  // below cuts the buffer to.
  std::size_t boyut = cikti.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, veri.size(),
                        reinterpret_cast<const std::uint8_t*>(veri.data()), &boyut, cikti.data());
  cikti.resize(boyut);
  return cikti;
}

// Globals of one source file are initialised in the order they are defined, so sayfa must stay
// above this line and tablo below it.
const std::vector<std::uint8_t> sayfa_baytlari = sikistir(sayfa);
// Not a Brotli stream: the handler must still finish the request, with an error.
const std::vector<std::uint8_t> bozuk_baytlar{0x11, 0x22, 0x33};
const Varlik tablo[] = {
    {"/index.html", "text/html; charset=utf-8", sayfa_baytlari},
    {"/bozuk.html", "text/html; charset=utf-8", bozuk_baytlar},
};

// Runs the main loop until `bitti` holds or 20 s have passed.
template <class F>
bool dongu_bekle(F bitti) {
  // A monotonic clock keeps the limit right even if the system time is changed during the run.
  const gint64 son = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
  while (!bitti()) {
    if (g_get_monotonic_time() > son) return false;
    // FALSE makes the iteration non-blocking, so the time limit is still checked when no event
    // ever arrives.
    g_main_context_iteration(nullptr, FALSE);
    // Sleeps only when nothing is queued: an idle wait doesn't burn the processor and a busy one
    // isn't slowed.
    if (!g_main_context_pending(nullptr)) g_usleep(1000);
  }
  return true;
}

// Written by the signal handlers. WebKit follows load-failed with a finished load-changed, so
// bitti is set after a failure too, and basarisiz tells the two endings apart.
struct Yukleme {
  bool bitti = false;
  bool basarisiz = false;
  std::string hata;
};

class VarlikSemasi : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    baglam_ = webkit_web_context_new_ephemeral();
    varlik_semasini_kaydet(baglam_, host, tablo);
  }

  void SetUp() override {
    pencere_ = gtk_offscreen_window_new();
    gorunum_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(baglam_));
    gtk_container_add(GTK_CONTAINER(pencere_), GTK_WIDGET(gorunum_));
    gtk_widget_show_all(pencere_);
    // The plus sign turns the captureless lambda into the plain function pointer G_CALLBACK needs;
    // the fixture's state travels in the user data instead.
    g_signal_connect(gorunum_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent olay, gpointer v) {
                       if (olay == WEBKIT_LOAD_FINISHED) static_cast<Yukleme*>(v)->bitti = true;
                     }),
                     &yukleme_);
    g_signal_connect(gorunum_, "load-failed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char*, GError* hata, gpointer v) {
                       auto* y = static_cast<Yukleme*>(v);
                       y->basarisiz = true;
                       y->hata = hata ? hata->message : "";
                       // TRUE marks the failure as handled, which keeps WebKit from loading its
                       // own error page over the result.
                       return gboolean{TRUE};
                     }),
                     &yukleme_);
  }

  void TearDown() override { gtk_widget_destroy(pencere_); }

  // Loads `adres` as the top-level page; the load must end one way or the other.
  void yukle(const std::string& adres) {
    // Cleared before the load starts, or a bitti left from an earlier load would end the wait at
    // once.
    yukleme_ = {};
    webkit_web_view_load_uri(gorunum_, adres.c_str());
    ASSERT_TRUE(dongu_bekle([&] { return yukleme_.bitti; })) << adres << " yüklemesi bitmedi";
  }

  int ana_kaynak_durumu() {
    WebKitWebResource* kaynak = webkit_web_view_get_main_resource(gorunum_);
    WebKitURIResponse* yanit = kaynak ? webkit_web_resource_get_response(kaynak) : nullptr;
    // -1 stands for no resource or no response and can't be mistaken for an HTTP status.
    return yanit ? static_cast<int>(webkit_uri_response_get_status_code(yanit)) : -1;
  }

  // Awaits the page's `govde` (an async function body) and returns its result as text.
  std::optional<std::string> betik(const std::string& govde) {
    std::optional<std::string> sonuc;
    bool bitti = false;
    struct Durum {
      std::optional<std::string>* sonuc;
      bool* bitti;
    } durum{&sonuc, &bitti};
    webkit_web_view_call_async_javascript_function(
        gorunum_, govde.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        +[](GObject* kaynak, GAsyncResult* r, gpointer v) {
          auto* d = static_cast<Durum*>(v);
          GError* hata = nullptr;
          auto deger = Nesne<JSCValue>::sahiplen(
              webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(kaynak), r, &hata));
          // A script error comes back as text starting with "hata: ", so a failed comparison shows
          // its message; nullopt is left for a wait that timed out.
          if (deger) {
            GMetin metin(jsc_value_to_string(deger.get()));
            *d->sonuc = metin.get();
          } else {
            *d->sonuc = std::string("hata: ") + (hata ? hata->message : "");
            if (hata) g_error_free(hata);
          }
          *d->bitti = true;
        },
        &durum);
    if (!dongu_bekle([&] { return bitti; })) return std::nullopt;
    return sonuc;
  }

  static inline WebKitWebContext* baglam_ = nullptr;
  GtkWidget* pencere_ = nullptr;
  WebKitWebView* gorunum_ = nullptr;
  Yukleme yukleme_;
};

TEST_F(VarlikSemasi, SayfaCozulmusHaliyleVeTuruyleGelir) {
  yukle(yerel_sayfa_adresi(host, "index.html"));
  EXPECT_FALSE(yukleme_.basarisiz) << yukleme_.hata;
  EXPECT_EQ(ana_kaynak_durumu(), 200);
  EXPECT_EQ(betik("return document.title;"), "Açıldı…");

  // contentType leaves out the charset parameter, so the encoding is checked through characterSet.
  EXPECT_EQ(betik("return document.contentType + ' ' + document.characterSet;"), "text/html UTF-8");
}

struct Bulunamayan {
  const char* ad;
  const char* adres;
};

class VarlikSemasiBulunamayan : public VarlikSemasi, public testing::WithParamInterface<Bulunamayan> {};

// A missing asset is an answered request, not a failed load: load-failed stays silent, and the
// status and empty text carry the result.
TEST_P(VarlikSemasiBulunamayan, YuklemeBosBir404IleBiter) {
  yukle(GetParam().adres);
  EXPECT_FALSE(yukleme_.basarisiz) << yukleme_.hata;
  EXPECT_EQ(ana_kaynak_durumu(), 404);
  auto govde = betik("return document.documentElement.textContent;");
  ASSERT_TRUE(govde);
  EXPECT_EQ(*govde, "");
}

// The baska_host and port rows ask for /index.html, a path the table has, so their 404 shows that
// the path alone isn't enough for a match.
INSTANTIATE_TEST_SUITE_P(
    Satirlar, VarlikSemasiBulunamayan,
    testing::Values(Bulunamayan{"bilinmeyen_yol", "morvellan://uygulama.invalid/yok.html"},
                    Bulunamayan{"kok", "morvellan://uygulama.invalid/"},
                    Bulunamayan{"baska_host", "morvellan://baska.invalid/index.html"},
                    Bulunamayan{"port", "morvellan://uygulama.invalid:8443/index.html"},
                    Bulunamayan{"disk_yolu", "morvellan://uygulama.invalid/etc/passwd"},
                    Bulunamayan{"ust_klasor", "morvellan://uygulama.invalid/%2e%2e/%2e%2e/etc/passwd"}),
    [](const auto& bilgi) { return std::string(bilgi.param.ad); });

TEST_F(VarlikSemasi, CozulemeyenVarlikYuklemeyiHatayiBitirir) {
  yukle(yerel_sayfa_adresi(host, "bozuk.html"));
  EXPECT_TRUE(yukleme_.basarisiz);
  // The message must name Brotli, so a load that failed for another reason doesn't pass.
  EXPECT_NE(yukleme_.hata.find("Brotli"), std::string::npos) << yukleme_.hata;
}

}  // namespace
}  // namespace morvellan::platform

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Unlike gtk_init, this returns FALSE without a display instead of ending the process, which
  // leaves room for the hint below.
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
