// The floor's page for the bridge benchmark (after round_trips.js): the same call sent as a
// custom-scheme request — a body-less POST to ECHO_SCHEME carrying the call in its address, which
// gives the handler the calling frame's Origin — made with fetch() and read as JSON, answered at
// once by morvellan_floor --echo-scheme.
measureRoundTrips(function () {
  "use strict";
  const address = ECHO_SCHEME + "://cagri/?" +
    encodeURIComponent(JSON.stringify({ komut: "tarayici", argumanlar: { url: "ftp://olcum.invalid/" } }));
  return function () {
    return fetch(address, { method: "POST", cache: "no-store", credentials: "omit", referrerPolicy: "no-referrer" })
      .then(function (response) { return response.json(); });
  };
});
