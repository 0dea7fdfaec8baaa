// Shared script of the panel pages. When the server asks for it (body[data-yerlesim]), it
// reports where every element with an id lies in the viewport (tur "yerlesim" on load,
// "yerlesim-degisti" after a resize), so tests can click them with a real pointer.
"use strict";

function yerlesimiBildir(tur) {
  if (!document.body.hasAttribute("data-yerlesim")) return;
  const ogeler = {};
  for (const oge of document.querySelectorAll("[id]")) {
    const r = oge.getBoundingClientRect();
    ogeler[oge.id] = [r.left, r.top, r.width, r.height];
  }
  fetch("/__sonuc", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({
      tur: tur,
      adres: location.href,
      genislik: window.innerWidth,
      yukseklik: window.innerHeight,
      oran: window.devicePixelRatio,
      ogeler: ogeler,
    }),
  }).catch(() => {});
}

if (document.readyState === "complete") yerlesimiBildir("yerlesim");
else window.addEventListener("load", () => yerlesimiBildir("yerlesim"));

// Another report, of its own kind, after the viewport was resized (window size or zoom): the
// places have moved, and the report shows that the client has taken the new size.
let yenidenBildir = null;
window.addEventListener("resize", () => {
  clearTimeout(yenidenBildir);
  yenidenBildir = setTimeout(() => yerlesimiBildir("yerlesim-degisti"), 50);
});
