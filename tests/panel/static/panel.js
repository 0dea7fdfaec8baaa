// Shared script of the panel pages. When the server asks for it (body[data-report-layout]), it
// reports where every element with an id lies in the viewport (tur "yerlesim" on load,
// "yerlesim-degisti" after a resize), so tests can click them with a real pointer.
"use strict";

function reportLayout(kind) {
  if (!document.body.hasAttribute("data-report-layout")) return;
  const elements = {};
  for (const element of document.querySelectorAll("[id]")) {
    const r = element.getBoundingClientRect();
    elements[element.id] = [r.left, r.top, r.width, r.height];
  }
  // The report's keys are the panel's (Turkish) vocabulary; tests read them.
  fetch("/__sonuc", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({
      tur: kind,
      adres: location.href,
      genislik: window.innerWidth,
      yukseklik: window.innerHeight,
      oran: window.devicePixelRatio,
      ogeler: elements,
    }),
  }).catch(() => {});
}

if (document.readyState === "complete") reportLayout("yerlesim");
else window.addEventListener("load", () => reportLayout("yerlesim"));

// Another report, of its own kind, after the viewport was resized (window size or zoom): the
// places have moved, and the report shows that the client has taken the new size.
let reportAgain = null;
window.addEventListener("resize", () => {
  clearTimeout(reportAgain);
  reportAgain = setTimeout(() => reportLayout("yerlesim-degisti"), 50);
});
