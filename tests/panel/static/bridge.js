// Calls of the desktop client's commands from panel pages: buttons, and calls given in the
// address (?cagri=[{"ad": "...", "argumanlar": {...}, "etiket": "..."}]) that run on load and
// report each outcome to the server (POST /__sonuc), where tests read them.
"use strict";

// ===== BRIDGE POINT ==========================================================================
// The one place where this panel reaches the client's page-side bridge object. It must return
// a Promise that resolves with the command's result (JSON value) or rejects with its error.
// The client injects window.morvellan into every page and frame: cagir(command, args)
// resolves with the result and rejects with the error text.
function callDesktop(name, args) {
  if (!window.morvellan) return Promise.reject(new Error("Masaüstü köprüsü bu sayfada yok"));
  return window.morvellan.cagir(name, args);
}
// =============================================================================================

function errorText(error) {
  if (typeof error === "string") return error;
  if (error && typeof error.message === "string") return error.message;
  try { return JSON.stringify(error); } catch (e) { return String(error); }
}

async function runCommand(name, args, label) {
  // The report's keys are the panel's (Turkish) vocabulary; tests read them.
  const report = {
    etiket: label === undefined ? null : label,
    ad: name,
    argumanlar: args,
    adres: location.href,
    cerceve: window !== window.top,
  };
  try {
    report.deger = await callDesktop(name, args);
    report.sonuc = "tamam";
  } catch (error) {
    report.sonuc = "hata";
    report.hata = errorText(error);
  }
  if (report.deger === undefined) report.deger = null;
  show(report);
  await fetch("/__sonuc", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(report),
  }).catch(() => {});
  return report;
}

function show(report) {
  const text = `${report.ad}: ${report.sonuc === "tamam" ? "tamam " + JSON.stringify(report.deger) : "hata — " + report.hata}`;
  const list = document.getElementById("sonuclar");
  if (list) {
    const item = document.createElement("li");
    item.textContent = text;
    list.prepend(item);
  }
  const output = document.getElementById("sonuc");
  if (output) output.textContent = text;
}

// "key:elementId[:sayi],…": each argument read from an input field, as a number with ":sayi".
function argsFromFields(spec) {
  const args = {};
  for (const part of spec.split(",")) {
    const [key, id, kind] = part.split(":");
    const value = document.getElementById(id).value;
    args[key] = kind === "sayi" ? Number(value) : value;
  }
  return args;
}

document.addEventListener("click", (event) => {
  const button = event.target.closest("button[data-command], button[data-free]");
  if (!button) return;
  if (button.hasAttribute("data-free")) {
    let args;
    try {
      args = JSON.parse(document.getElementById("serbest-argumanlar").value);
    } catch (e) {
      show({ ad: "?", sonuc: "hata", hata: "Argümanlar JSON değil" });
      return;
    }
    runCommand(document.getElementById("serbest-ad").value, args);
    return;
  }
  const args = button.dataset.fields
    ? argsFromFields(button.dataset.fields)
    : JSON.parse(button.dataset.args || "{}");
  runCommand(button.dataset.command, args);
});

(async () => {
  const calls = new URLSearchParams(location.search).get("cagri");
  if (!calls) return;
  let list;
  try {
    list = JSON.parse(calls);
  } catch (e) {
    show({ ad: "?", sonuc: "hata", hata: "cagri JSON değil" });
    return;
  }
  for (const c of list) await runCommand(c.ad, c.argumanlar || {}, c.etiket);
})();
