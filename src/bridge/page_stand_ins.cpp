#include "bridge/page_stand_ins.hpp"

#include <string_view>

namespace morvellan {
namespace {

// The body of a function of (W, cagir): W is the window, cagir the bridge call (see
// platform::PageStandIns).
constexpr std::string_view stand_ins_script = R"js(
  "use strict";
  // Taken at document start, before any script of the page can replace them.
  const apply = Reflect.apply;
  const tanimla = Object.defineProperty;
  const dinle = EventTarget.prototype.addEventListener;
  const Vaat = Promise;
  const sonra = Promise.prototype.then;
  const Adres = URL;
  const icerir = Array.prototype.includes;
  const Metin = String;
  const TurHatasi = TypeError;
  const OlayHedefi = EventTarget;
  const enYakin = Element.prototype.closest;
  const nitelik = Element.prototype.getAttribute;
  const sorgula = Document.prototype.querySelector;

  // Each stand-in reaches its service through the bridge, whose access rules refuse them; the
  // outcome is dropped.
  const yut = () => {};
  const calistir = (komut, argumanlar) => { apply(sonra, cagir(komut, argumanlar), [yut, yut]); };
  const yerine = (ad, deger, sayilir) => {
    tanimla(W, ad, { value: deger, writable: true, configurable: true, enumerable: sayilir });
  };
  const metinOlarak = (x) => (x === undefined ? "" : Metin(x));

  // Dialog service: alert hands its text over and does not wait.
  yerine("alert", function alert(mesaj) {
    calistir("iletisim:mesaj", { mesaj: metinOlarak(mesaj) });
  }, true);
  // A promise would be truthy, and `if (confirm(...))` would go ahead unasked: nobody is asked,
  // so the answer is no, at once.
  yerine("confirm", function confirm(mesaj) {
    calistir("iletisim:onay", { mesaj: metinOlarak(mesaj) });
    return false;
  }, true);

  // Notification service: each new notification is handed to the service.
  class Notification extends OlayHedefi {
    constructor(baslik, secenekler) {
      super();
      if (arguments.length === 0) throw new TurHatasi("Not enough arguments");
      const s = secenekler === undefined || secenekler === null ? {} : secenekler;
      this.title = Metin(baslik);
      this.body = metinOlarak(s.body);
      this.tag = metinOlarak(s.tag);
      this.icon = metinOlarak(s.icon);
      this.data = s.data === undefined ? null : s.data;
      this.onclick = null;
      this.onshow = null;
      this.onerror = null;
      this.onclose = null;
      calistir("bildirim:goster", { baslik: this.title, metin: this.body });
    }
    close() {}
    static get permission() { return "granted"; }
    static requestPermission(geriCagri) {
      if (typeof geriCagri === "function") geriCagri("granted");
      return Vaat.resolve("granted");
    }
  }
  yerine("Notification", Notification, false);

  // Opener service's link-click script: a click on a link that asks for a new window goes to the
  // opener instead of the web view.
  const protokoller = ["http:", "https:", "mailto:", "tel:"];
  apply(dinle, W, ["click", (olay) => {
    if (olay.defaultPrevented || olay.button !== 0 || olay.altKey || olay.metaKey) return;
    const oge = olay.target;
    if (!oge || typeof oge.closest !== "function") return;
    const baglanti = apply(enYakin, oge, ["a"]);
    if (!baglanti || typeof baglanti.href !== "string" || baglanti.href === "") return;
    const taban = apply(sorgula, document, ["base[target]"]);
    const hedef = apply(nitelik, baglanti, ["target"]) || (taban ? apply(nitelik, taban, ["target"]) : "");
    if (hedef !== "_blank" && !olay.ctrlKey && !olay.shiftKey) return;
    let adres;
    try { adres = new Adres(baglanti.href); } catch (e) { return; }
    if (!apply(icerir, protokoller, [adres.protocol])) return;
    olay.preventDefault();
    calistir("acici:ac", { url: adres.href });
  }]);
)js";

}  // namespace

platform::ScriptDialogAnswer answer_script_dialog(const platform::ScriptDialog& dialog) {
  switch (dialog.kind) {
    case platform::ScriptDialogKind::alert:
    case platform::ScriptDialogKind::prompt:
      return {};
    case platform::ScriptDialogKind::confirm:
      return {.confirmed = false};
    case platform::ScriptDialogKind::before_unload:
      break;
  }
  return {.engine_dialog = true};
}

platform::PageStandIns page_stand_ins() {
  return platform::PageStandIns{std::string(stand_ins_script), answer_script_dialog};
}

}  // namespace morvellan
