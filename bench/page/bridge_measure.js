// The bridge benchmark page's script (in the client only; after round_trips.js): calls of a
// command that does nothing ("tarayici" with a scheme it never opens), through the page's object,
// its transport and the client's handler.
const BRIDGE_ARGS = { url: "ftp://olcum.invalid/" };
measureRoundTrips(function () {
  "use strict";
  const bridge = window.morvellan;
  if (!bridge || typeof bridge.cagir !== "function") throw new Error("window.morvellan.cagir bu sayfada yok");
  return function () { return bridge.cagir("tarayici", BRIDGE_ARGS); };
});
