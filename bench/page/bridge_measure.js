// The bridge benchmark page's script (in the client only; after round_trips.js): calls of a
// command that does nothing ("tarayici" with a scheme it never opens).
measureRoundTrips(function () {
  "use strict";
  const bridge = window.morvellan;
  if (!bridge || typeof bridge.cagir !== "function") throw new Error("window.morvellan.cagir bu sayfada yok");
  const args = { url: "ftp://olcum.invalid/" };
  return function () { return bridge.cagir("tarayici", args); };
});
