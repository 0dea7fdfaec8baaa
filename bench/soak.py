#!/usr/bin/python3
"""Memory under a working day's use, compressed: the UI process's resident memory while panel
pages keep the client busy.

The client runs on the test desktop (tests/harness: its own network namespace, X display, bus
and HOME) against the test panel. Its main window shows a soak page that calls the bridge about
15 times a second ("rozet" with a changing count, every tenth call "bildir"), opens a further
window every 2 seconds through "pencere", and starts a download every 4 seconds; this script
closes each further window again about 2 seconds after it appeared. Every 10 seconds it reads
the UI process's VmRSS from /proc, and at the end prints the samples' least-squares slope.

    sudo /usr/bin/python3 bench/soak.py [--minutes 30] [--client build/test/src/morvellan]
                                        [--workload all|windows|calls] [--floor FLOOR]
                                        [--client-env NAME=VALUE] [--output build/bench/soak.json]

--workload keeps one part of the page's work: "windows" only opens and closes windows, "calls"
only calls "rozet" and "bildir" (no windows, no downloads). --floor runs the bench's floor program
(build/test/bench/morvellan_floor: one bare web view, nothing of the client's) instead of the
client, under the same window churn (Ctrl+N every 2 seconds, each window closed 2 seconds later):
what the engine and the toolkit keep per window on their own.

Needs the test build (scripts/test.sh or cmake --preset test) and root for the namespace.
"""

import argparse
import json
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests"))

from harness.env import Env  # noqa: E402

SOAK_PAGE = """<!doctype html>
<meta charset="utf-8">
<title>Dayanıklılık</title>
<p id="durum">başlıyor</p>
<script>
"use strict";
let calls = 0, windows = 0, downloads = 0, failures = 0;
function call(name, args) {
  calls++;
  window.morvellan.cagir(name, args).catch(() => { failures++; });
}
setInterval(() => {
  if (calls % 10 === 9) call("bildir", { baslik: "Hatırlatma " + calls, metin: "Poliçe yenileme" });
  else call("rozet", { sayi: calls % 50 });
}, 66);
setInterval(() => {
  windows++;
  call("pencere", { url: location.origin + "/dayaniklilik/bos.html?n=" + windows });
}, 2000);
setInterval(() => {
  downloads++;
  const link = document.createElement("a");
  link.href = "/indir/dayaniklilik-" + downloads + ".bin?boyut=65536";
  link.download = "";
  document.body.append(link);
  link.click();
  link.remove();
}, 4000);
setInterval(() => {
  document.getElementById("durum").textContent =
    `çağrı ${calls}, pencere ${windows}, indirme ${downloads}, hata ${failures}`;
}, 1000);
// The counts go to the panel's record now and then, for the script's summary.
setInterval(() => {
  fetch("/__sonuc", { method: "POST", headers: { "Content-Type": "application/json" },
                     body: JSON.stringify({ tur: "dayaniklilik", calls, failures }) });
}, 10000);
</script>
"""

# What each workload leaves out of the soak page.
WORKLOADS = {
    "all": (),
    "windows": ('call("bildir"', 'call("rozet"', "link.click();"),
    "calls": ('call("pencere"', "link.click();"),
}


def soak_page(workload):
    page = SOAK_PAGE
    for part in WORKLOADS[workload]:
        # A call left out is counted but never made; a link left out is never clicked.
        page = page.replace(part, "void 0;" if part == "link.click();" else "void(" + part[5:])
    return page


def has_gpu():
    """As the client decides: a DRM render node this user may open."""
    try:
        names = os.listdir("/dev/dri")
    except OSError:
        return False
    return any(n.startswith("renderD") and os.access(os.path.join("/dev/dri", n), os.R_OK | os.W_OK)
               for n in names)


EMPTY_PAGE = """<!doctype html><meta charset="utf-8"><title>Boş</title><p>Boş sayfa</p>"""


def rss_kib(pid):
    with open(f"/proc/{pid}/status", encoding="ascii") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("VmRSS missing")


def slope_mib_per_minute(samples):
    """Least-squares slope of (seconds, KiB) samples, in MiB a minute."""
    n = len(samples)
    if n < 2:
        return 0.0
    mean_t = sum(t for t, _ in samples) / n
    mean_m = sum(m for _, m in samples) / n
    var = sum((t - mean_t) ** 2 for t, _ in samples)
    cov = sum((t - mean_t) * (m - mean_m) for t, m in samples)
    return (cov / var) * 60 / 1024 if var else 0.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--minutes", type=float, default=30)
    parser.add_argument("--warm-up", type=float, default=2, help="minutes left out of the slope")
    parser.add_argument("--client", default=os.path.join(ROOT, "build", "test", "src", "morvellan"))
    parser.add_argument("--client-env", action="append", default=[], metavar="NAME=VALUE",
                        help="set in the client's environment (e.g. MALLOC_ARENA_MAX=2, or a heap profiler's)")
    parser.add_argument("--workload", choices=sorted(WORKLOADS), default="all")
    parser.add_argument("--floor", metavar="FLOOR",
                        help="run this floor program instead of the client, under the window churn alone")
    parser.add_argument("--output", default=os.path.join(ROOT, "build", "bench", "soak.json"))
    args = parser.parse_args()

    env = Env(name="soak")
    try:
        extra = dict(item.split("=", 1) for item in args.client_env)
        env.panel.put_file("dayaniklilik/bos.html", EMPTY_PAGE)
        if args.floor:
            # The floor opens the panel's root in every window, as the client's Ctrl+N does; the
            # engine's settings are the client's (its spare view, no compositing without a GPU).
            env.panel.plant_response("/", body=EMPTY_PAGE)
            floor_args = ["--certificate", env.record["_certificate"], "--host", "panel.localhost",
                          "--spare-view"]
            if not has_gpu():
                floor_args += ["--acceleration", "never"]
            client = env.start_client(args=[*floor_args, env.panel.url("/")], path=os.path.abspath(args.floor),
                                      env_extra=extra)
        else:
            # The panel root is the soak page: the start page leads the main window there.
            env.panel.plant_response("/", body=soak_page(args.workload))
            client = env.start_client(path=os.path.abspath(args.client), env_extra=extra)
        main_window = client.wait_for_window("main")
        env.panel.wait_for_request("/")
        client_pid = client.pid
        start = time.monotonic()

        samples = []
        seen = {}
        next_sample = start
        next_window = start + (20 if args.floor else 0)  # the floor's first spare comes at 15 s
        end = start + args.minutes * 60
        while time.monotonic() < end:
            if not client.is_running():
                raise RuntimeError(f"client ended ({client.exit_code}): {client.stderr()[-2000:]}")
            now = time.monotonic()
            if args.floor and now >= next_window:
                env.key("ctrl+n", window=main_window)
                next_window += 2
            for window in client.windows():
                if window.role and window.role.startswith("p-"):
                    first = seen.setdefault(window.xid, now)
                    if now - first >= 2:
                        env.display.close(window.xid)
            if now >= next_sample:
                samples.append((now - start, rss_kib(client_pid)))
                next_sample += 10
            time.sleep(0.25)
        downloads = len(env.downloaded_files())
        counts = env.panel.results(kind="dayaniklilik")
        calls = counts[-1]["calls"] if counts else 0
        failures = counts[-1]["failures"] if counts else 0
        client.stop()
    finally:
        env.close()

    counted = [(t, m) for t, m in samples if t >= args.warm_up * 60]
    result = {
        "minutes": args.minutes,
        "client": os.path.abspath(args.floor or args.client),
        "workload": "windows" if args.floor else args.workload,
        "samples_kib": samples,
        "first_mib": samples[0][1] / 1024 if samples else None,
        "last_mib": samples[-1][1] / 1024 if samples else None,
        "slope_mib_per_minute": slope_mib_per_minute(counted),
        "windows_opened": len(seen),
        "downloads": downloads,
        "bridge_calls": calls,
        "failed_calls": failures,
    }
    os.makedirs(os.path.dirname(args.output), exist_ok=True)
    with open(args.output, "w", encoding="utf-8") as f:
        json.dump(result, f, indent=1)
    print(f"UI process RSS {result['first_mib']:.1f} -> {result['last_mib']:.1f} MiB over "
          f"{args.minutes:g} min; slope {result['slope_mib_per_minute']:.3f} MiB/min after "
          f"{args.warm_up:g} min warm-up; {len(seen)} windows opened and closed, {downloads} downloads, "
          f"{calls} bridge calls ({failures} failed)")


if __name__ == "__main__":
    main()
