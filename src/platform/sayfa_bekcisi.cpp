#include "platform/sayfa_bekcisi.hpp"

#include <webkit2/webkit-web-extension.h>

#include <string>

namespace morvellan::platform {
namespace {

AnaCerceveIzni izin_ = nullptr;

std::optional<std::string_view> metin_ya_da_yok(const char* metin) {
  if (!metin) return std::nullopt;
  return std::string_view(metin);
}

void gorunume_bildir(WebKitWebPage* sayfa, const char* ad, GVariant* parametre) {
  webkit_web_page_send_message_to_view(sayfa, webkit_user_message_new(ad, parametre), nullptr, nullptr, nullptr);
}

// Runs for every request of the page and its frames, before it is handed to the network.
gboolean istek_gonderilecek(WebKitWebPage* sayfa, WebKitURIRequest* istek, WebKitURIResponse* yonlendiren, gpointer) {
  const char* uri = webkit_uri_request_get_uri(istek);
  if (!uri) return FALSE;
  auto* basliklar = webkit_uri_request_get_http_headers(istek);
  const auto hedef_turu =
      metin_ya_da_yok(basliklar ? soup_message_headers_get_one(basliklar, "Sec-Fetch-Dest") : nullptr);
  const auto onceki = metin_ya_da_yok(yonlendiren ? webkit_uri_response_get_uri(yonlendiren) : nullptr);
  if (!ana_cerceve_belgesi_mi(hedef_turu, uri, onceki, metin_ya_da_yok(webkit_web_page_get_uri(sayfa))))
    return FALSE;

  const auto adres = adres_coz(uri);
  if (adres && izin_(*adres)) return FALSE;
  if (adres) gorunume_bildir(sayfa, kEngellenenAdresMesaji, g_variant_new_string(std::string(adres->href()).c_str()));
  // Cancelling outright (returning TRUE) would make the engine commit an empty document over the
  // page; a request it can't serve fails the load instead and leaves the page as it was.
  webkit_uri_request_set_uri(istek, (std::string(kEngelSemasi) + ":").c_str());
  return FALSE;
}

void sayfa_olustu(WebKitWebExtension*, WebKitWebPage* sayfa, gpointer) {
  g_signal_connect(sayfa, "send-request", G_CALLBACK(istek_gonderilecek), nullptr);
  gorunume_bildir(sayfa, kBekciHazirMesaji, nullptr);
}

}  // namespace

void sayfa_bekcisini_kur(WebKitWebExtension* uzanti, AnaCerceveIzni izin) {
  izin_ = izin;
  g_signal_connect(uzanti, "page-created", G_CALLBACK(sayfa_olustu), nullptr);
}

}  // namespace morvellan::platform
