// The bridge benchmark page's script (in the client only; after round_trips.js): calls of a
// command that does nothing ("tarayici" with a scheme it never opens). The reference is the same
// request the bridge's transport sends for that call (a body-less POST to the bridge scheme with
// the call in its address), made by the page itself with fetch(): what the engine's round trip
// and the client's handler cost without the page's object and the transport's world.
const BRIDGE_ARGS = { url: "ftp://olcum.invalid/" };
measureRoundTrips(function () {
  "use strict";
  const bridge = window.morvellan;
  if (!bridge || typeof bridge.cagir !== "function") throw new Error("window.morvellan.cagir bu sayfada yok");
  return function () { return bridge.cagir("tarayici", BRIDGE_ARGS); };
}, function () {
  "use strict";
  const address = "morvellan-kopru://cagri/?" +
    encodeURIComponent(JSON.stringify({ komut: "tarayici", argumanlar: BRIDGE_ARGS }));
  const init = { method: "POST", cache: "no-store", credentials: "omit", referrerPolicy: "no-referrer" };
  return function () {
    return fetch(address, init)
      .then(function (response) { return response.json(); })
      .then(function (reply) { if (!reply || "hata" in reply) throw new Error("köprü isteği reddedildi"); });
  };
});
