#include "platform/bridge/page_scripts.hpp"

namespace morvellan::platform {

// The page's world. Everything the object relies on is taken at document start, before any page
// script runs, so a page that later replaces fetch, JSON, Promise or dispatchEvent only changes
// its own view of them. The object itself can be neither replaced nor deleted. The program's
// stand-ins go between head and tail: they run only where the object was just defined.
constexpr std::string_view page_script_head = R"js((() => {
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
  const metne = JSON.stringify;
  const jsonCoz = JSON.parse;
  const diziMi = Array.isArray;
  const kendiMi = Object.prototype.hasOwnProperty;
  const Harita = Map;
  const al = Map.prototype.get, koy = Map.prototype.set, sil = Map.prototype.delete;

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

  ((W, cagir) => {
)js";

// Closes the stand-ins' function and calls it with the window and the call function.
constexpr std::string_view page_script_tail = R"js(
  })(W, cagir);
})();
)js";

std::string page_script(std::string_view stand_ins) {
  std::string script;
  script.reserve(page_script_head.size() + stand_ins.size() + page_script_tail.size());
  script.append(page_script_head).append(stand_ins).append(page_script_tail);
  return script;
}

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
