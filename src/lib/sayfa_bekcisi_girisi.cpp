// Entry of the web-process module: the page guard, with the program's verdict on the addresses a
// window's own page may load (the same one its navigation filter applies).
#include "navigation/panel_adresi.hpp"
#include "platform/sayfa_bekcisi.hpp"

extern "C" __attribute__((visibility("default"))) void webkit_web_extension_initialize(WebKitWebExtension* uzanti) {
  morvellan::platform::sayfa_bekcisini_kur(uzanti, [](const morvellan::platform::Adres& adres) {
    return morvellan::gezinme_karari(adres) == morvellan::GezinmeSonucu::izin;
  });
}
