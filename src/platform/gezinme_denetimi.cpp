/*
 * Puts a web view's navigations before the window's gezinme handler and decides which load errors
 * stay hidden. A ready message marks the view; from then on gezinme_eylemi_karari allows actions
 * without asking, and blocked addresses arrive as messages instead. Main-frame responses are put
 * to the handler whether or not the view is marked.
 */
#include "platform/gezinme_denetimi.hpp"

#include <webkit2/webkit2.h>

#include <array>
#include <string_view>

#include "platform/sayfa_bekcisi.hpp"

namespace morvellan::platform {
namespace {

constexpr const char* kBekciIsareti = "morvellan-bekci-var";

gboolean mesaj_alindi(WebKitWebView* gorunum, WebKitUserMessage* mesaj, gpointer veri) {
  const auto* isleyiciler = static_cast<const PencereIsleyicileri*>(veri);
  const std::string_view ad = webkit_user_message_get_name(mesaj);
  if (ad == kBekciHazirMesaji) {
    g_object_set_data(G_OBJECT(gorunum), kBekciIsareti, GINT_TO_POINTER(1));
    return TRUE;
  }
  // FALSE leaves a message of another name to other handlers.
  if (ad != kEngellenenAdresMesaji) return FALSE;
  GVariant* parametre = webkit_user_message_get_parameters(mesaj);
  if (!parametre || !g_variant_is_of_type(parametre, G_VARIANT_TYPE_STRING)) return TRUE;
  auto adres = adres_coz(g_variant_get_string(parametre, nullptr));
  // The handler is only told here; its verdict is dropped.
  if (adres && isleyiciler->gezinme) isleyiciler->gezinme(*adres);
  return TRUE;
}

}  // namespace

// Keeps the bare pointer, so the handlers must outlive the signal connection.
void gezinme_denetimini_bagla(WebKitWebView* gorunum, const PencereIsleyicileri* isleyiciler) {
  g_signal_connect(gorunum, "user-message-received", G_CALLBACK(mesaj_alindi),
                   const_cast<PencereIsleyicileri*>(isleyiciler));
}

GezinmeKarari gezinme_eylemi_karari(WebKitWebView* gorunum, const PencereIsleyicileri& isleyiciler,
                                    const Adres& hedef) {
  if (g_object_get_data(G_OBJECT(gorunum), kBekciIsareti) || !isleyiciler.gezinme) return GezinmeKarari::izin;
  return isleyiciler.gezinme(hedef);
}

bool ana_cerceve_yaniti_reddedilir(const PencereIsleyicileri& isleyiciler, WebKitResponsePolicyDecision* karar) {
  if (!isleyiciler.gezinme || !webkit_response_policy_decision_is_main_frame_main_resource(karar)) return false;
  const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(karar));
  auto adres = adres_coz(uri ? uri : "");
  // An address that can't be parsed is refused without asking the handler.
  return !adres || isleyiciler.gezinme(*adres) == GezinmeKarari::iptal;
}

bool yukleme_hatasi_gizlenir(const PencereIsleyicileri& isleyiciler, const char* uri, const GError* hata) {
  auto adres = adres_coz(uri ? uri : "");
  if (!adres) return false;
  // Hidden whatever the error was, unlike the schemes below, which need CANNOT_SHOW_URI.
  if (adres->scheme() == kEngelSemasi) return true;
  constexpr std::array<std::string_view, 3> masaustunun{"mailto", "tel", "sms"};
  if (!g_error_matches(hata, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI)) return false;
  for (std::string_view sema : masaustunun) {
    if (adres->scheme() != sema) continue;
    // The error is hidden even when no handler is set to open the address.
    if (isleyiciler.disarida_ac) isleyiciler.disarida_ac(*adres);
    return true;
  }
  return false;
}

}  // namespace morvellan::platform
