// Shared by the round-trip benchmark pages (the client's bridge and the floor's echo scheme).
// Once the page has loaded and a second has passed, `prepare()` gives the call to time (a
// function returning a promise) or throws when the page can't make it. measureRoundTrips then
// makes 20 warm-up calls, SEQUENTIAL calls one after the other (also timed in 10 blocks, so one
// stall of the machine spoils one block and not the whole run) and BURSTS times CONCURRENT calls
// at once, each timed from the call to its settled promise, and posts the times to the local
// server (tur "olcum-kopru").
async function measureRoundTrips(prepare) {
  "use strict";
  const BLOCKS = 10, BURSTS = 5;
  function report(data) {
    data.tur = "olcum-kopru";
    return fetch("/__sonuc", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(data),
    }).catch(function () {});
  }
  // The engine's clock is coarse anyway; rounding keeps the report short (the panel's record keeps
  // 64 KiB of a body).
  function ms(value) { return Math.round(value * 1000) / 1000; }
  function pause(delay) { return new Promise(function (done) { setTimeout(done, delay); }); }
  if (document.readyState !== "complete") {
    await new Promise(function (done) { window.addEventListener("load", done, { once: true }); });
  }
  // What the start leaves running (the first frames, the engine's own start-up work) ends first.
  await pause(1000);
  try {
    const call = prepare();
    for (let i = 0; i < 20; i++) await call();  // warm-up: first calls compile and connect
    const sequential = [];
    const blocks = [];
    const blockSize = Math.max(1, Math.floor(SEQUENTIAL / BLOCKS));
    const start = performance.now();
    let blockStart = start;
    for (let i = 0; i < SEQUENTIAL; i++) {
      const t = performance.now();
      await call();
      const end = performance.now();
      sequential.push(ms(end - t));
      if ((i + 1) % blockSize === 0 && blocks.length < BLOCKS) {
        blocks.push(ms((end - blockStart) / blockSize));
        blockStart = end;
      }
    }
    const sequentialTotal = ms(performance.now() - start);
    const bursts = [];
    const burstTotals = [];
    for (let b = 0; b < BURSTS; b++) {
      await pause(50);  // the previous burst's leftovers (collection, replies' bookkeeping) settle
      const concurrent = new Array(CONCURRENT);
      const t0 = performance.now();
      const promises = [];
      for (let i = 0; i < CONCURRENT; i++) {
        promises.push(call().then(function () { concurrent[i] = ms(performance.now() - t0); }));
      }
      await Promise.all(promises);
      burstTotals.push(ms(performance.now() - t0));
      bursts.push(concurrent);
    }
    report({
      sirali: sequential, sirali_toplam: sequentialTotal, sirali_bloklar: blocks,
      ayni_anda: bursts[0], ayni_anda_toplam: burstTotals[0],
      ayni_anda_turlari: bursts, ayni_anda_tur_toplamlari: burstTotals,
    });
  } catch (error) {
    report({ hata: String((error && error.message) || error) });
  }
}
