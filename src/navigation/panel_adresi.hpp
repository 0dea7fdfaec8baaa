// Panel address policy: which addresses are panel pages, which go to the desktop, and the
// navigation filter of panel windows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/adres.hpp"
#include "platform/pencere.hpp"

namespace morvellan {

// A panel page: scheme exactly "https" and the host, as serialised, exactly the panel host. Port,
// credentials, path, query and fragment play no part. Pure; any thread.
bool panel_sayfasi_mi(const platform::Adres& adres);

// The schemes handed to the desktop: "http", "https", "mailto", "tel", "sms" (exact, lower case).
bool acilabilir_sema_mi(std::string_view sema);

// The serialisation the desktop gets for `metin`: nothing unless it parses as an absolute URL
// with an openable scheme.
std::optional<std::string> disari_acilacak_adres(std::string_view metin);

// Opens `metin` with the desktop's default handler for its scheme when disari_acilacak_adres
// allows it; otherwise does nothing. Never waits, never reports. Any thread.
void disarida_ac(std::string_view metin);

enum class GezinmeSonucu { izin, iptal_ve_disarida_ac };

// The navigation filter's verdict for the target of a navigation of a panel window's page.
GezinmeSonucu gezinme_karari(const platform::Adres& hedef);

// The navigation filter attached to every panel window: carries out gezinme_karari, handing the
// address to the desktop when it cancels. UI thread.
platform::GezinmeKarari gezinme_suzgeci(const platform::Adres& hedef);

}  // namespace morvellan
