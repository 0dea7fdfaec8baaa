// Added to the panel's root page by the benchmarks: when the page has loaded and two animation
// frames have passed (the first frame is then on screen), it posts the wall-clock time to the
// local server, with its navigation start and first contentful paint where the engine has them.
(function () {
  "use strict";
  function report() {
    var fcp = null;
    var entries = performance.getEntriesByType ? performance.getEntriesByType("paint") : [];
    for (var i = 0; i < entries.length; i++) {
      if (entries[i].name === "first-contentful-paint") fcp = performance.timeOrigin + entries[i].startTime;
    }
    fetch("/__sonuc", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({
        tur: "olcum",
        olay: "boyandi",
        adres: location.href,
        zaman: performance.timeOrigin + performance.now(),
        baslangic: performance.timeOrigin,
        fcp: fcp,
      }),
    }).catch(function () {});
  }
  function loaded() {
    requestAnimationFrame(function () { requestAnimationFrame(report); });
  }
  if (document.readyState === "complete") loaded();
  else window.addEventListener("load", loaded);
})();
