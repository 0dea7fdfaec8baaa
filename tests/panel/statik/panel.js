// Shared script of the panel pages. When the server asks for it (body[data-yerlesim]), it
// reports where every element with an id lies in the viewport, on load and after every resize,
// so tests can click them with a real pointer.
"use strict";

function yerlesimiBildir() {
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
      tur: "yerlesim",
      adres: location.href,
      genislik: window.innerWidth,
      yukseklik: window.innerHeight,
      oran: window.devicePixelRatio,
      ogeler: ogeler,
    }),
  }).catch(() => {});
}

if (document.readyState === "complete") yerlesimiBildir();
else window.addEventListener("load", yerlesimiBildir);

// A new report after the window was resized: the places have moved, and the report also shows
// that the client has taken the new size.
let yenidenBildir = null;
window.addEventListener("resize", () => {
  clearTimeout(yenidenBildir);
  yenidenBildir = setTimeout(yerlesimiBildir, 50);
});
