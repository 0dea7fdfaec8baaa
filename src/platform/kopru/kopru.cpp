#include "platform/kopru/kopru.hpp"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <memory>
#include <optional>

#include "platform/gnesne.hpp"
#include "platform/kopru/istek.hpp"
#include "platform/kopru/sayfa_betikleri.hpp"
#include "platform/ui_is_parcacigi.hpp"
#include "platform/uygulama.hpp"

namespace morvellan::platform {
namespace {

struct KopruDurumu {
  KopruAyarlari ayarlar;
  // The shell's handle, known once the web context exists. The context keeps this record for
  // the whole run, and the record keeps the shell: both live until the process ends.
  std::optional<Uygulama> uygulama;
};

// Finishes a bridge request; UI thread only. `koken` is the calling frame's origin, which may
// read the reply; without it nobody can.
void bitir(WebKitURISchemeRequest* istek, guint durum, const std::optional<std::string>& koken,
           const std::string& govde) {
  auto* baytlar = g_bytes_new(govde.data(), govde.size());
  auto akim = Nesne<GInputStream>::sahiplen(g_memory_input_stream_new_from_bytes(baytlar));
  g_bytes_unref(baytlar);
  auto yanit = Nesne<WebKitURISchemeResponse>::sahiplen(
      webkit_uri_scheme_response_new(akim.get(), static_cast<gint64>(govde.size())));
  webkit_uri_scheme_response_set_status(yanit.get(), durum, nullptr);
  webkit_uri_scheme_response_set_content_type(yanit.get(), "application/json; charset=utf-8");
  auto* basliklar = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (koken) soup_message_headers_append(basliklar, "Access-Control-Allow-Origin", koken->c_str());
  soup_message_headers_append(basliklar, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(yanit.get(), basliklar);  // takes the headers
  // A request whose document has gone is already stopped; finishing it then is a no-op for the
  // engine, and the reply reaches no one.
  webkit_uri_scheme_request_finish_with_response(istek, yanit.get());
}

// The completion of one call: answers the request on the UI thread, whichever thread answers.
Tamamlama tamamlama_kur(Nesne<WebKitURISchemeRequest> istek, std::string koken) {
  return Tamamlama([istek = std::move(istek), koken = std::move(koken)](Sonuc<nlohmann::json> sonuc) {
    auto is = [istek, koken, govde = yanit_govdesi(sonuc)] { bitir(istek.get(), 200, koken, govde); };
    if (ui_is_parcacigi_mi())
      is();
    else
      ui_ya_gonder(std::move(is));
  });
}

void istek_geldi(WebKitURISchemeRequest* istek, KopruDurumu& kopru) {
  const char* yontem = webkit_uri_scheme_request_get_http_method(istek);
  auto* basliklar = webkit_uri_scheme_request_get_http_headers(istek);
  const char* origin = basliklar ? soup_message_headers_get_one(basliklar, "Origin") : nullptr;
  // Calls are POST requests that carry the engine's Origin. Navigations, subresource loads and
  // no-cors requests don't, and nobody could read an answer to them anyway. The body is never
  // touched: reading a Blob or File body brings the UI process down.
  if (!yontem || std::strcmp(yontem, "POST") != 0 || !origin || !*origin) {
    bitir(istek, 403, std::nullopt, yanit_govdesi(hata("Not a bridge call")));
    return;
  }
  std::string koken = origin;
  auto cevapla = [&](Sonuc<nlohmann::json> sonuc) { bitir(istek, 200, koken, yanit_govdesi(sonuc)); };

  const char* uri = webkit_uri_scheme_request_get_uri(istek);
  auto cagri = istegi_coz(uri ? uri : "");
  if (!cagri) return cevapla(std::unexpected(cagri.error()));

  std::optional<Pencere> pencere;
  if (kopru.uygulama) pencere = kopru.uygulama->pencere_bul(webkit_uri_scheme_request_get_web_view(istek));
  std::optional<std::string_view> etiket;
  if (pencere) etiket = pencere->etiket();
  // Each window has one web view, labelled as the window.
  auto kaynak = kokeni_coz(koken, kopru.uygulama ? kopru.uygulama->ayarlar().yerel_varlik_host : "");
  if (!erisim_var_mi(kopru.ayarlar.erisim, cagri->komut, kaynak, etiket, etiket))
    return cevapla(hata(erisim_hatasi(cagri->komut)));

  if (cagri->komut == surum_komutu) return cevapla(nlohmann::json(kopru.ayarlar.surum));

  auto tamamlama = tamamlama_kur(Nesne<WebKitURISchemeRequest>::paylas(istek), koken);
  bool islendi = kopru.ayarlar.isleyici &&
                 kopru.ayarlar.isleyici(KomutCagrisi{cagri->komut, std::move(cagri->argumanlar),
                                                     *kopru.uygulama, pencere, tamamlama});
  if (!islendi) tamamlama.hata_ver(komut_bulunamadi_hatasi(cagri->komut));
}

// The web view's own alert, confirm and prompt boxes: reachable where the page script can't
// stand in (a frame's script world the scripts haven't reached). Nobody is asked: confirm is
// no, prompt is null, and nothing shows.
gboolean betik_diyalogu(WebKitWebView*, WebKitScriptDialog* diyalog, gpointer) {
  switch (webkit_script_dialog_get_dialog_type(diyalog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      return TRUE;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(diyalog, FALSE);
      return TRUE;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      return TRUE;
    default:
      return FALSE;
  }
}

void betikleri_ekle(WebKitWebView* gorunum) {
  auto* icerik = webkit_web_view_get_user_content_manager(gorunum);
  std::string sayfa(sayfa_betigi), tasima(tasima_betigi), dunya(kopru_dunyasi);
  auto* nesne = webkit_user_script_new(sayfa.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  auto* tasiyici = webkit_user_script_new_for_world(tasima.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, dunya.c_str(),
                                                    nullptr, nullptr);
  webkit_user_content_manager_add_script(icerik, tasiyici);
  webkit_user_content_manager_add_script(icerik, nesne);
  webkit_user_script_unref(tasiyici);
  webkit_user_script_unref(nesne);
}

}  // namespace

void kopruyu_kur(Kabuk& kabuk, KopruAyarlari ayarlar) {
  auto durum = std::make_shared<KopruDurumu>(KopruDurumu{std::move(ayarlar), std::nullopt});
  kabuk.baglam_kurucu_ekle([durum](Uygulama uygulama, WebKitWebContext* baglam) {
    durum->uygulama = uygulama;
    // Secure, or https pages could not call it (mixed content).
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(baglam),
                                                          std::string(kopru_semasi).c_str());
    webkit_web_context_register_uri_scheme(
        baglam, std::string(kopru_semasi).c_str(),
        [](WebKitURISchemeRequest* istek, gpointer veri) {
          istek_geldi(istek, **static_cast<std::shared_ptr<KopruDurumu>*>(veri));
        },
        new std::shared_ptr<KopruDurumu>(durum),
        [](gpointer veri) { delete static_cast<std::shared_ptr<KopruDurumu>*>(veri); });
  });
  kabuk.pencere_kurucu_ekle([](Uygulama, Pencere pencere) {
    auto* gorunum = pencere.web_gorunumu();
    if (!gorunum) return;
    betikleri_ekle(gorunum);
    g_signal_connect(gorunum, "script-dialog", G_CALLBACK(betik_diyalogu), nullptr);
  });
}

}  // namespace morvellan::platform
