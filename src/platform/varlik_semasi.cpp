#include "platform/varlik_semasi.hpp"

#include <brotli/decode.h>
#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>

#include "platform/gnesne.hpp"
#include "platform/uygulama.hpp"

namespace morvellan::platform {

namespace {

using BrotliCozucu = Tutamak<BrotliDecoderState, BrotliDecoderDestroyInstance>;

// The page's own background (ui/index.html), so the window shows no white before it paints.
constexpr GdkRGBA sayfa_zemini{0x0b / 255.0, 0x2e / 255.0, 0x30 / 255.0, 1.0};
constexpr GdkRGBA motor_zemini{1.0, 1.0, 1.0, 1.0};

struct SemaVerisi {
  std::span<const Varlik> tablo;
  std::string host;
};

// Schemes compare without regard to ASCII case only; no locale takes part.
bool ascii_esit(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return g_ascii_tolower(x) == g_ascii_tolower(y); });
}

void yanitla(WebKitURISchemeRequest* istek, int durum, const char* neden, std::string_view tur,
             std::string govde) {
  auto* kopya = new std::string(std::move(govde));
  GBytes* baytlar = g_bytes_new_with_free_func(kopya->data(), kopya->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, kopya);
  auto akis = Nesne<GInputStream>::sahiplen(g_memory_input_stream_new_from_bytes(baytlar));
  const auto boyut = static_cast<gint64>(g_bytes_get_size(baytlar));
  g_bytes_unref(baytlar);
  auto yanit = Nesne<WebKitURISchemeResponse>::sahiplen(webkit_uri_scheme_response_new(akis.get(), boyut));
  webkit_uri_scheme_response_set_status(yanit.get(), durum, neden);
  webkit_uri_scheme_response_set_content_type(yanit.get(), std::string(tur).c_str());
  webkit_uri_scheme_request_finish_with_response(istek, yanit.get());
}

// Every request is finished here on every path; an unfinished one leaves the load hanging.
void istek_geldi(WebKitURISchemeRequest* istek, gpointer veri) {
  const auto& sema = *static_cast<const SemaVerisi*>(veri);
  const char* adres = webkit_uri_scheme_request_get_uri(istek);
  const Varlik* varlik = adres ? varlik_bul(sema.tablo, sema.host, adres) : nullptr;
  if (!varlik) {
    yanitla(istek, 404, "Not Found", "text/plain; charset=utf-8", {});
    return;
  }
  auto govde = brotli_coz(varlik->brotli);
  if (!govde) {
    GError* hata = g_error_new(G_IO_ERROR, G_IO_ERROR_INVALID_DATA, "%s", govde.error().mesaj.c_str());
    webkit_uri_scheme_request_finish_error(istek, hata);
    g_error_free(hata);
    return;
  }
  yanitla(istek, 200, "OK", varlik->tur, std::move(*govde));
}

void yuklenme_degisti(WebKitWebView* gorunum, WebKitLoadEvent olay, gpointer) {
  if (olay != WEBKIT_LOAD_COMMITTED) return;
  const char* adres = webkit_web_view_get_uri(gorunum);
  // A page without a background of its own shows the view's colour: give other pages the
  // engine's usual white.
  const GdkRGBA renk = adres && yerel_varlik_adresi_mi(adres) ? sayfa_zemini : motor_zemini;
  webkit_web_view_set_background_color(gorunum, &renk);
}

// Until the web process has painted its first frame the view draws nothing, and the window's
// light theme colour shows through: paint the view's background colour underneath.
gboolean zemini_ciz(GtkWidget* gorunum, cairo_t* cr, gpointer) {
  GdkRGBA renk;
  webkit_web_view_get_background_color(WEBKIT_WEB_VIEW(gorunum), &renk);
  gdk_cairo_set_source_rgba(cr, &renk);
  cairo_paint(cr);
  return FALSE;
}

}  // namespace

Sonuc<std::string> brotli_coz(std::span<const std::uint8_t> veri, std::size_t azami) {
  BrotliCozucu cozucu(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!cozucu) return hata("Brotli çözücü oluşturulamadı");
  std::string cikti;
  std::size_t kalan_girdi = veri.size();
  const std::uint8_t* sonraki_girdi = veri.data();
  std::array<std::uint8_t, 16384> tampon;
  for (;;) {
    std::size_t kalan_cikti = tampon.size();
    std::uint8_t* sonraki_cikti = tampon.data();
    const auto sonuc = BrotliDecoderDecompressStream(cozucu.get(), &kalan_girdi, &sonraki_girdi, &kalan_cikti,
                                                     &sonraki_cikti, nullptr);
    const auto uretilen = static_cast<std::size_t>(sonraki_cikti - tampon.data());
    if (uretilen > azami - cikti.size()) return hata("Brotli verisi izin verilenden büyük");
    cikti.append(reinterpret_cast<const char*>(tampon.data()), uretilen);
    switch (sonuc) {
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (kalan_girdi != 0) return hata("Brotli akışından sonra fazladan veri var");
        return cikti;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        return hata("Brotli akışı eksik");
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return hata(std::string("Brotli verisi bozuk: ") +
                    BrotliDecoderErrorString(BrotliDecoderGetErrorCode(cozucu.get())));
    }
  }
}

const Varlik* varlik_bul(std::span<const Varlik> tablo, std::string_view host, std::string_view adres) {
  // The engine hands over addresses already serialised by the URL Standard: scheme, "//", a host
  // without user or port, then the path. The path is compared as it is, percent escapes and all.
  const auto iki_nokta = adres.find(':');
  if (iki_nokta == std::string_view::npos || !ascii_esit(adres.substr(0, iki_nokta), varlik_semasi)) return nullptr;
  std::string_view kalan = adres.substr(iki_nokta + 1);
  if (!kalan.starts_with("//")) return nullptr;
  kalan.remove_prefix(2);
  const auto yol_basi = kalan.find_first_of("/?#");
  if (yol_basi == std::string_view::npos || kalan[yol_basi] != '/') return nullptr;
  if (kalan.substr(0, yol_basi) != host) return nullptr;  // also refuses "user@host" and "host:port"
  const std::string_view yol = kalan.substr(yol_basi, kalan.find_first_of("?#", yol_basi) - yol_basi);
  auto it = std::ranges::find(tablo, yol, &Varlik::yol);
  return it == tablo.end() ? nullptr : &*it;
}

std::string yerel_sayfa_adresi(std::string_view host, std::string_view yol) {
  std::string adres(varlik_semasi);
  adres += "://";
  adres += host;
  if (!yol.starts_with('/')) adres += '/';
  adres += yol;
  return adres;
}

bool yerel_varlik_adresi_mi(std::string_view adres) {
  const auto iki_nokta = adres.find(':');
  return iki_nokta != std::string_view::npos && ascii_esit(adres.substr(0, iki_nokta), varlik_semasi);
}

void varlik_semasini_kaydet(WebKitWebContext* baglam, std::string host, std::span<const Varlik> tablo) {
  const std::string ad(varlik_semasi);
  webkit_web_context_register_uri_scheme(
      baglam, ad.c_str(), istek_geldi, new SemaVerisi{tablo, std::move(host)},
      [](gpointer p) { delete static_cast<SemaVerisi*>(p); });
  WebKitSecurityManager* guvenlik = webkit_web_context_get_security_manager(baglam);
  // Secure: the start page is a secure context like the https panel. Local: remote pages can
  // neither read, frame nor open the embedded pages (a framed start page would be a local page
  // inside someone else's).
  webkit_security_manager_register_uri_scheme_as_secure(guvenlik, ad.c_str());
  webkit_security_manager_register_uri_scheme_as_local(guvenlik, ad.c_str());
}

void varlik_semasini_kur(Kabuk& kabuk, std::span<const Varlik> tablo) {
  kabuk.baglam_kurucu_ekle([tablo](Uygulama uygulama, WebKitWebContext* baglam) {
    varlik_semasini_kaydet(baglam, uygulama.ayarlar().yerel_varlik_host, tablo);
  });
}

void yerel_sayfa_gorunumunu_hazirla(WebKitWebView* gorunum) {
  webkit_web_view_set_background_color(gorunum, &sayfa_zemini);
  g_signal_connect(gorunum, "load-changed", G_CALLBACK(yuklenme_degisti), nullptr);
  g_signal_connect(gorunum, "draw", G_CALLBACK(zemini_ciz), nullptr);
}

}  // namespace morvellan::platform
