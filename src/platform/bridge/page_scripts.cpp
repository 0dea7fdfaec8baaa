#include "platform/bridge/page_scripts.hpp"

namespace morvellan::platform {

// The page's world. Everything the object relies on is taken at document start, before any page
// script runs, so a page that later replaces fetch, JSON, Promise or dispatchEvent only changes
// its own view of them. The object itself can be neither replaced nor deleted.
const std::string_view page_script = R"js((() => {
  "use strict";
  const W = window;
  // The first document of a frame may reuse the initial empty document's window, which already
  // carries the object.
  if (Object.getOwnPropertyDescriptor(W, "morvellan")) return;

  const apply = Reflect.apply;
  const tanimla = Object.defineProperty;
  const dondur = Object.freeze;
  const dinle = EventTarget.prototype.addEventListener;
  const gonder = EventTarget.prototype.dispatchEvent;
  const OzelOlay = CustomEvent;
  const Vaat = Promise;
  const sonra = Promise.prototype.then;
  const metne = JSON.stringify;
  const jsonCoz = JSON.parse;
  const diziMi = Array.isArray;
  const kendiMi = Object.prototype.hasOwnProperty;
  const Harita = Map;
  const al = Map.prototype.get, koy = Map.prototype.set, sil = Map.prototype.delete;
  const Adres = URL;
  const icerir = Array.prototype.includes;
  const Metin = String;
  const TurHatasi = TypeError;
  const OlayHedefi = EventTarget;
  const enYakin = Element.prototype.closest;
  const nitelik = Element.prototype.getAttribute;
  const sorgula = Document.prototype.querySelector;

  const bekleyenler = new Harita();
  let sayac = 0;

  apply(dinle, W, ["morvellan-kopru-yanit", (olay) => {
    const detay = olay.detail;
    if (typeof detay !== "string") return;
    let yanit;
    try { yanit = jsonCoz(detay); } catch (e) { return; }
    if (yanit === null || typeof yanit !== "object") return;
    const bekleyen = apply(al, bekleyenler, [yanit.kimlik]);
    if (!bekleyen) return;
    apply(sil, bekleyenler, [yanit.kimlik]);
    if (apply(kendiMi, yanit, ["hata"])) bekleyen.reddet(yanit.hata);
    else bekleyen.coz(yanit.tamam);
  }, true]);

  // Resolves with the command's result; rejects with the error text (a string).
  function cagir(komut, argumanlar) {
    return new Vaat((coz, reddet) => {
      if (typeof komut !== "string") {
        reddet("Invalid bridge call: the command name must be a string");
        return;
      }
      if (argumanlar === undefined) argumanlar = {};
      if (argumanlar === null || typeof argumanlar !== "object" || diziMi(argumanlar)) {
        reddet("Invalid bridge call: \"argumanlar\" must be an object");
        return;
      }
      let metin;
      try { metin = metne({ komut: komut, argumanlar: argumanlar }); } catch (e) {
        reddet("Invalid bridge call: the arguments are not JSON");
        return;
      }
      const kimlik = ++sayac;
      apply(koy, bekleyenler, [kimlik, { coz: coz, reddet: reddet }]);
      const olay = new OzelOlay("morvellan-kopru-istek",
                                { detail: metne({ kimlik: kimlik, cagri: metin }), cancelable: true });
      // The transport takes a call by cancelling its event.
      if (apply(gonder, W, [olay])) {
        apply(sil, bekleyenler, [kimlik]);
        reddet("Bridge unavailable");
      }
    });
  }

  tanimla(W, "morvellan", {
    value: dondur({ cagir: function cagir_(komut, argumanlar) { return cagir(komut, argumanlar); } }),
    writable: false, configurable: false, enumerable: false,
  });

  // ---- Service scripts: they stand in for the page's own functions and reach their services
  // through the bridge, whose access rules refuse them; the outcome is dropped.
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
})();
)js";

// The isolated world: the page can neither see nor patch what runs here.
const std::string_view transport_script = R"js((() => {
  "use strict";
  if (Object.getOwnPropertyDescriptor(globalThis, "morvellanKopruTasimasi")) return;
  Object.defineProperty(globalThis, "morvellanKopruTasimasi", { value: true });

  const kopru = "morvellan-kopru://cagri/?";
  const erisilemez = "Bridge unavailable";

  window.addEventListener("morvellan-kopru-istek", (olay) => {
    const detay = olay.detail;
    if (typeof detay !== "string") return;
    let istek;
    try { istek = JSON.parse(detay); } catch (e) { return; }
    if (!istek || typeof istek.kimlik !== "number" || typeof istek.cagri !== "string") return;
    olay.preventDefault();
    olay.stopImmediatePropagation();

    const yanitla = (yanit) => {
      yanit.kimlik = istek.kimlik;
      window.dispatchEvent(new CustomEvent("morvellan-kopru-yanit", { detail: JSON.stringify(yanit) }));
    };
    let adres;
    try { adres = kopru + encodeURIComponent(istek.cagri); } catch (e) {
      yanitla({ hata: "Invalid bridge call: the text is not well-formed" });
      return;
    }
    // A text-free POST: the engine adds the calling frame's Origin, which names the caller. When
    // the document goes away the request goes with it, and so does its reply.
    fetch(adres, { method: "POST", cache: "no-store", credentials: "omit", referrerPolicy: "no-referrer" })
      .then((y) => y.text())
      .then((metin) => {
        let yanit = null;
        try { yanit = JSON.parse(metin); } catch (e) {}
        yanitla(yanit && typeof yanit === "object" ? yanit : { hata: erisilemez });
      }, () => yanitla({ hata: erisilemez }));
  }, true);
})();
)js";

}  // namespace morvellan::platform
