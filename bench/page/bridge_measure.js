// The bridge benchmark page's script (in the client only): SIRALI calls one after the other and
// AYNI_ANDA calls at once of a command that does nothing ("tarayici" with a scheme it never
// opens), each timed from the call to its settled promise, posted to the local server.
(async function () {
  "use strict";
  function bildir(veri) {
    veri.tur = "olcum-kopru";
    return fetch("/__sonuc", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(veri),
    }).catch(function () {});
  }
  if (document.readyState !== "complete") {
    await new Promise(function (bitti) { window.addEventListener("load", bitti, { once: true }); });
  }
  const kopru = window.morvellan;
  if (!kopru || typeof kopru.cagir !== "function") {
    bildir({ hata: "window.morvellan.cagir bu sayfada yok" });
    return;
  }
  const argumanlar = { url: "ftp://olcum.invalid/" };
  const cagir = function () { return kopru.cagir("tarayici", argumanlar); };
  try {
    for (let i = 0; i < 20; i++) await cagir();  // warm-up: first calls compile and connect
    const sirali = [];
    const basla = performance.now();
    for (let i = 0; i < SIRALI; i++) {
      const t = performance.now();
      await cagir();
      sirali.push(performance.now() - t);
    }
    const siraliToplam = performance.now() - basla;
    const ayniAnda = new Array(AYNI_ANDA);
    const t0 = performance.now();
    const sozler = [];
    for (let i = 0; i < AYNI_ANDA; i++) {
      sozler.push(cagir().then(function () { ayniAnda[i] = performance.now() - t0; }));
    }
    await Promise.all(sozler);
    const toplam = performance.now() - t0;
    bildir({ sirali: sirali, sirali_toplam: siraliToplam, ayni_anda: ayniAnda, ayni_anda_toplam: toplam });
  } catch (hata) {
    bildir({ hata: String((hata && hata.message) || hata) });
  }
})();
