// Shared by the round-trip benchmark pages (the client's bridge and the floor's echo scheme):
// once the page has loaded, `prepare()` gives the call to time, a function returning a promise,
// or throws when the page can't make it. measureRoundTrips makes 20 warm-up calls, SEQUENTIAL
// calls one after the other and CONCURRENT calls at once, each timed from the call to its settled
// promise, and posts the times to the local server (tur "olcum-kopru").
async function measureRoundTrips(prepare) {
  "use strict";
  function report(data) {
    data.tur = "olcum-kopru";
    return fetch("/__sonuc", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(data),
    }).catch(function () {});
  }
  if (document.readyState !== "complete") {
    await new Promise(function (done) { window.addEventListener("load", done, { once: true }); });
  }
  try {
    const call = prepare();
    for (let i = 0; i < 20; i++) await call();  // warm-up: first calls compile and connect
    const sequential = [];
    const start = performance.now();
    for (let i = 0; i < SEQUENTIAL; i++) {
      const t = performance.now();
      await call();
      sequential.push(performance.now() - t);
    }
    const sequentialTotal = performance.now() - start;
    const concurrent = new Array(CONCURRENT);
    const t0 = performance.now();
    const promises = [];
    for (let i = 0; i < CONCURRENT; i++) {
      promises.push(call().then(function () { concurrent[i] = performance.now() - t0; }));
    }
    await Promise.all(promises);
    const total = performance.now() - t0;
    report({ sirali: sequential, sirali_toplam: sequentialTotal, ayni_anda: concurrent, ayni_anda_toplam: total });
  } catch (error) {
    report({ hata: String((error && error.message) || error) });
  }
}
