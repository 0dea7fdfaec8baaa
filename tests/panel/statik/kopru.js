// Calls of the desktop client's commands from panel pages: buttons, and calls given in the
// address (?cagri=[{"ad": "...", "argumanlar": {...}, "etiket": "..."}]) that run on load and
// report each outcome to the server (POST /__sonuc), where tests read them.
"use strict";

// ===== KÖPRÜ NOKTASI =========================================================================
// The one place where this panel reaches the client's page-side bridge object. It must return
// a Promise that resolves with the command's result (JSON value) or rejects with its error.
// The client injects window.morvellan into every page and frame: cagir(komut, argumanlar)
// resolves with the result and rejects with the error text.
function morvellanKomutu(ad, argumanlar) {
  if (!window.morvellan) return Promise.reject(new Error("Masaüstü köprüsü bu sayfada yok"));
  return window.morvellan.cagir(ad, argumanlar);
}
// =============================================================================================

function hataMetni(hata) {
  if (typeof hata === "string") return hata;
  if (hata && typeof hata.message === "string") return hata.message;
  try { return JSON.stringify(hata); } catch (e) { return String(hata); }
}

async function komutuCalistir(ad, argumanlar, etiket) {
  const rapor = {
    etiket: etiket === undefined ? null : etiket,
    ad: ad,
    argumanlar: argumanlar,
    adres: location.href,
    cerceve: window !== window.top,
  };
  try {
    rapor.deger = await morvellanKomutu(ad, argumanlar);
    rapor.sonuc = "tamam";
  } catch (hata) {
    rapor.sonuc = "hata";
    rapor.hata = hataMetni(hata);
  }
  if (rapor.deger === undefined) rapor.deger = null;
  goster(rapor);
  await fetch("/__sonuc", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(rapor),
  }).catch(() => {});
  return rapor;
}

function goster(rapor) {
  const metin = `${rapor.ad}: ${rapor.sonuc === "tamam" ? "tamam " + JSON.stringify(rapor.deger) : "hata — " + rapor.hata}`;
  const liste = document.getElementById("sonuclar");
  if (liste) {
    const madde = document.createElement("li");
    madde.textContent = metin;
    liste.prepend(madde);
  }
  const cikti = document.getElementById("sonuc");
  if (cikti) cikti.textContent = metin;
}

function alanlardanArgumanlar(tanim) {
  const argumanlar = {};
  for (const parca of tanim.split(",")) {
    const [anahtar, kimlik, tur] = parca.split(":");
    const deger = document.getElementById(kimlik).value;
    argumanlar[anahtar] = tur === "sayi" ? Number(deger) : deger;
  }
  return argumanlar;
}

document.addEventListener("click", (olay) => {
  const dugme = olay.target.closest("button[data-komut], button[data-serbest]");
  if (!dugme) return;
  if (dugme.hasAttribute("data-serbest")) {
    let argumanlar;
    try {
      argumanlar = JSON.parse(document.getElementById("serbest-argumanlar").value);
    } catch (e) {
      goster({ ad: "?", sonuc: "hata", hata: "Argümanlar JSON değil" });
      return;
    }
    komutuCalistir(document.getElementById("serbest-ad").value, argumanlar);
    return;
  }
  const argumanlar = dugme.dataset.alanlar
    ? alanlardanArgumanlar(dugme.dataset.alanlar)
    : JSON.parse(dugme.dataset.argumanlar || "{}");
  komutuCalistir(dugme.dataset.komut, argumanlar);
});

(async () => {
  const cagrilar = new URLSearchParams(location.search).get("cagri");
  if (!cagrilar) return;
  let liste;
  try {
    liste = JSON.parse(cagrilar);
  } catch (e) {
    goster({ ad: "?", sonuc: "hata", hata: "cagri JSON değil" });
    return;
  }
  for (const c of liste) await komutuCalistir(c.ad, c.argumanlar || {}, c.etiket);
})();
