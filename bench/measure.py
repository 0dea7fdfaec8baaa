#!/usr/bin/python3
"""Side-by-side start-up, memory and idle figures of the client, the floor (one bare web view),
Chromium in app mode and cog on WPE WebKit, all showing the same test-panel page; then the
client's own paths (bridge round trip, Ctrl+N to a painted window, micro benchmarks).

Everything runs in a private network namespace (loopback plus a dead-end default route, so the
engines believe they are online), on a private Xvfb display with openbox, a private D-Bus session
bus and a fresh HOME per run. bench/run.sh builds what this needs and calls it.

Figures, measured the same way for every candidate:
  first paint   wall clock at exec -> the window first shows the page's background at three
                points (the client: its start page; the others: the panel page), seen from
                outside through X (morvellan_paint_watch)
  panel painted wall clock at exec -> the panel root's own report (performance.timeOrigin +
                performance.now() two animation frames after load), posted to the local server
  PSS, RSS      whole process tree (descendants, and orphans handed to us as their subreaper),
                smaps_rollup, after load and 3 s idle
  CPU, wake-ups sum over every thread of the tree (schedstat: time on CPU, timeslices) over the
                idle span, which starts --idle-from seconds after exec (default 60: after the
                client's first update check) and lasts --idle seconds (default 60)
  processes     size of the tree after load
"""

import argparse
import base64
import http.client
import json
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests"))

from harness import net, processes, x11  # noqa: E402  (processes makes us the subreaper)
from harness.wait_until import wait_until  # noqa: E402

PANEL_COLOR = "f4f7f7"        # body background of the panel pages
START_PAGE_COLOR = "0b2e30"    # background of the client's start page
WINDOW_SIZE = (1320, 840)
# Points in the left margin of a 1320 x 840 window centred on the 1920 x 1080 screen: the panel
# page shows its body background there, the start page its own background.
SAMPLE_X = 350
SAMPLE_YS = "400,540,700"
CHROMIUM = "/usr/lib/chromium/chromium"
COG = "/usr/bin/cog"
WESTON = "/usr/bin/weston"


# ---------------------------------------------------------------------------------------------
# The panel server and its control socket

class _UnixConnection(http.client.HTTPConnection):
    def __init__(self, path):
        super().__init__("localhost", timeout=10)
        self._path = path

    def connect(self):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(10)
        self.sock.connect(self._path)


class Panel:
    def __init__(self, manager, env, record, dir_path):
        self.port = record["port"]
        self.host = f"panel.localhost:{self.port}"
        self.control_socket = os.path.join(dir_path, "panel.sock")
        ready = os.path.join(dir_path, "panel.ready")
        argv = ["/usr/bin/python3", os.path.join(ROOT, "tests", "panel", "server.py"),
                "--certificate", record["certificate"], "--key", record["key"],
                "--port", str(self.port), "--control", self.control_socket, "--ready", ready, "--quiet"]
        if record.get("update_port"):
            argv += ["--port", str(record["update_port"])]
        self.process = manager.start("panel", argv, env)
        wait_until(lambda: os.path.exists(ready) or not self.process.is_running(), 20, "panel server")
        if not self.process.is_running():
            raise RuntimeError("the panel server did not start: " + self.process.stderr())

    def request(self, method, path, body=None):
        b = _UnixConnection(self.control_socket)
        try:
            data = json.dumps(body).encode() if body is not None else None
            b.request(method, path, body=data, headers={"Host": self.host, "Content-Type": "application/json"})
            y = b.getresponse()
            return y.status, y.read()
        finally:
            b.close()

    def page(self, path):
        status, body = self.request("GET", path)
        if status != 200:
            raise RuntimeError(f"{path}: {status}")
        return body.decode("utf-8")

    def set_root_page(self, html):
        self.request("POST", "/__sifirla")
        status, _ = self.request("POST", "/__yanit", {"yol": "/", "govde": html})
        if status != 200:
            raise RuntimeError("could not plant the root page")

    def reports(self, after=0):
        """What the pages posted to /__sonuc, with the record's index."""
        status, body = self.request("GET", f"/__kayit?sonra={after}")
        result = []
        for g in json.loads(body):
            if g["yol"] == "/__sonuc" and g["govde"]:
                try:
                    data = json.loads(g["govde"])
                except ValueError:
                    continue
                if isinstance(data, dict) and data.get("tur", "").startswith("olcum"):
                    data["_sira"] = g["sira"]
                    result.append(data)
        return result

    def first_request(self, path, after):
        """Wall-clock time (s) the server read the first request for `path` after record `after`."""
        _, body = self.request("GET", f"/__kayit?sonra={after}")
        return next((g["zaman"] for g in json.loads(body) if g["yol"] == path and g["yontem"] == "GET"), None)

    def log_length(self):
        _, body = self.request("GET", "/__kayit")
        return len(json.loads(body))


def inject_script(html, script):
    label = "<script>\n" + script + "\n</script>\n"
    i = html.rfind("</body>")
    return html[:i] + label + html[i:] if i >= 0 else html + label


# ---------------------------------------------------------------------------------------------
# Process trees and /proc

def _stat(pid):
    with open(f"/proc/{pid}/stat", "rb") as f:
        return f.read().rsplit(b")", 1)[1].split()


def parents():
    parent_of = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                fields = _stat(name)
            except OSError:
                continue
            if fields[0] != b"Z":
                parent_of[int(name)] = int(fields[1])
    return parent_of


def tree(roots):
    """Every live process under the given roots."""
    parent_of = parents()
    children = {}
    for pid, parent in parent_of.items():
        children.setdefault(parent, []).append(pid)
    result, stack = [], [k for k in roots if k in parent_of]
    while stack:
        p = stack.pop()
        result.append(p)
        stack.extend(children.get(p, []))
    return sorted(set(result))


def process_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def memory(pids):
    """PSS, RSS and USS (private pages) of the processes, in bytes. PSS and USS both depend on
    what else on the machine maps the same library pages (another web engine running beside
    shares them); RSS does not."""
    total = {"Pss:": 0, "Rss:": 0, "Private_Clean:": 0, "Private_Dirty:": 0}
    for p in pids:
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    fields = line.split()
                    if fields and fields[0] in total:
                        total[fields[0]] += int(fields[1])
        except OSError:
            pass
    return (total["Pss:"] * 1024, total["Rss:"] * 1024,
            (total["Private_Clean:"] + total["Private_Dirty:"]) * 1024)


def threads(pids):
    """tid -> (ns on CPU, timeslices, "process/thread") for every thread of the processes."""
    result = {}
    for p in pids:
        try:
            tids = os.listdir(f"/proc/{p}/task")
        except OSError:
            continue
        process = process_name(p)
        for t in tids:
            try:
                with open(f"/proc/{p}/task/{t}/schedstat") as f:
                    fields = f.read().split()
                with open(f"/proc/{p}/task/{t}/comm") as f:
                    name = f.read().strip()
                if int(t) == p:
                    name = "main"  # the main (UI) thread
                result[int(t)] = (int(fields[0]), int(fields[2]), f"{process}/{name}")
            except (OSError, IndexError, ValueError):
                continue
    return result


def measure_idle(roots_fn, seconds):
    """CPU time (ms) and wake-ups of the tree over `seconds` seconds of idle, and both by thread
    ("process/thread": [ms, wake-ups], every thread that woke). Threads born in the span count
    whole; threads that end in it are lost (rare at idle)."""
    before = threads(roots_fn())
    time.sleep(seconds)
    after = threads(roots_fn())
    cpu = wakeups = 0
    breakdown = {}
    for tid, (ns, slices, name) in after.items():
        ns0, slices0, _ = before.get(tid, (0, 0, name))
        cpu += max(0, ns - ns0)
        wakeups += max(0, slices - slices0)
        if slices > slices0:
            entry = breakdown.setdefault(name, [0.0, 0])
            entry[0] += max(0, ns - ns0) / 1e6
            entry[1] += slices - slices0
    return cpu / 1e6, wakeups, dict(sorted(breakdown.items(), key=lambda x: -x[1][1]))


# ---------------------------------------------------------------------------------------------
# One measured start

class Measurer:
    def __init__(self, a, record, dir_path):
        self.a = a
        self.record = record
        self.dir_path = dir_path
        self.runtime_dirs = []
        self.infra = processes.ProcessManager(dir_path)
        self.net = net.NetNamespace(online=True)
        self.base_env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin",
            "LANG": "C.UTF-8",
            "NO_AT_BRIDGE": "1",
            "XDG_DATA_DIRS": "/usr/local/share:/usr/share",
        }
        self.display = x11.Display(self.infra, dict(self.base_env), dir_path)
        env = dict(self.display.env)
        dbus = self.infra.start(
            "dbus", ["/usr/bin/dbus-daemon", "--config-file",
                     os.path.join(ROOT, "tests", "harness", "dbus-session.conf"),
                     "--nofork", "--print-address=1"], env, stdout=subprocess.PIPE)
        address = dbus.popen.stdout.readline().decode().strip()
        if not address:
            raise RuntimeError("D-Bus did not start: " + dbus.stderr())
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.env = env
        self.panel = Panel(self.infra, env, record, dir_path)
        self.infra_pids = {s.pid for s in self.infra.processes}
        self.index = 0

        root_html = self.panel.page("/")
        with open(os.path.join(HERE, "page", "measure.js"), encoding="utf-8") as f:
            self.measure_script = f.read()
        self.measured_root = inject_script(root_html, self.measure_script)
        self.spki = _spki(record["certificate"])

    def close(self):
        self.infra.stop_all()
        self.net.close()
        for path in self.runtime_dirs:
            shutil.rmtree(path, ignore_errors=True)

    # -- environment of one run -------------------------------------------------------------

    def run_env(self, name):
        self.index += 1
        home = os.path.join(self.dir_path, f"{self.index:03d}-{name}")
        env = dict(self.env, HOME=home)
        for var, lower in (("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"),
                              ("XDG_CACHE_HOME", ".cache")):
            env[var] = os.path.join(home, lower)
            os.makedirs(env[var], mode=0o700, exist_ok=True)
        # Short, as on a desktop (/run/user/<uid>): the web engine's sandbox puts a socket in it,
        # and a socket's name holds only 107 bytes.
        env["XDG_RUNTIME_DIR"] = tempfile.mkdtemp(prefix="mv-run-")
        self.runtime_dirs.append(env["XDG_RUNTIME_DIR"])
        return home, env

    def start_page(self, url):
        """The client's start page as the client serves it, moving on to `url`; its path. Written
        once: the candidates are asked for more than once in a run."""
        path = os.path.join(self.dir_path, "start-page.html")
        if os.path.exists(path):
            return path
        with open(os.path.join(HERE, "..", "ui", "index.html"), encoding="utf-8") as f:
            page = f.read().replace("@MORVELLAN_PANEL_ORIGIN@", url.rstrip("/"))
        with open(path, "w", encoding="utf-8") as f:
            f.write(page)
        return path

    def candidates(self):
        url = f"https://panel.localhost:{self.record['port']}/"
        floor = [self.a.floor, "--certificate", self.record["certificate"], "--host", "panel.localhost"]
        # The same with compositing off, as the client runs where no GPU is reachable.
        nogl = floor + ["--acceleration", "never"]
        start_page = ["--start-page", self.start_page(url)]
        all_candidates = {
            "client": {"argv": [self.a.client], "colors": [START_PAGE_COLOR, PANEL_COLOR]},
            "floor": {"argv": floor + [url], "colors": [PANEL_COLOR]},
            "floor-nogl": {"argv": nogl + [url], "colors": [PANEL_COLOR]},
            # And with a spare web view made 15 s after the start, as the client keeps one for its
            # next window: the engine's own idle cost of a second, waiting web process.
            "floor-nogl-spare": {"argv": nogl + ["--spare-view", url], "colors": [PANEL_COLOR]},
            # And opening on the client's own start page, served from memory under a scheme of its
            # own, whose script moves on to the panel: the engine's own cost of the start page.
            "floor-nogl-start": {"argv": nogl + start_page + [url], "colors": [START_PAGE_COLOR, PANEL_COLOR]},
            # And the same in the engine's web process sandbox, as the client runs its pages: the
            # engine's own cost of what the client must do before the panel shows.
            "floor-nogl-start-sandbox": {"argv": nogl + start_page + ["--sandbox", url],
                                         "colors": [START_PAGE_COLOR, PANEL_COLOR]},
            "chromium": {"argv": None, "colors": [PANEL_COLOR]},
            "cog": {"argv": [COG, "-P", "wl", "--ignore-tls-errors", url], "colors": [PANEL_COLOR],
                    "weston": True},
        }
        if not os.access(CHROMIUM, os.X_OK):
            all_candidates.pop("chromium")
            print("  chromium is not installed: left out", flush=True)
        if not (os.access(COG, os.X_OK) and os.access(WESTON, os.X_OK)):
            all_candidates.pop("cog")
            print("  cog or weston is not installed: left out", flush=True)
        self.url = url
        return all_candidates

    def chromium_argv(self, home):
        x = (x11.SCREEN_SIZE[0] - WINDOW_SIZE[0]) // 2
        y = (x11.SCREEN_SIZE[1] - WINDOW_SIZE[1]) // 2
        return [CHROMIUM, f"--app={self.url}", f"--user-data-dir={os.path.join(home, 'chromium')}",
                "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--no-default-browser-check", "--password-store=basic",
                f"--window-size={WINDOW_SIZE[0]},{WINDOW_SIZE[1]}", f"--window-position={x},{y}",
                f"--ignore-certificate-errors-spki-list={self.spki}"]

    # -- one start ------------------------------------------------------------------------------

    def run(self, name, candidate, idle_seconds, extra_argv=(), idle_from=0):
        home, env = self.run_env(name)
        manager = processes.ProcessManager(home)
        weston = None
        if candidate.get("weston"):
            weston = self._start_weston(manager, env)
            env = dict(env, WAYLAND_DISPLAY="wayland-bench")
        watcher = manager.start(
            "paint-watch", [self.a.paint, "--x", str(SAMPLE_X), "--y", SAMPLE_YS, "--seconds", "60",
                     *sum((["--color", r] for r in candidate["colors"]), [])],
            self.env, stdout=subprocess.PIPE)
        if watcher.popen.stdout.readline().strip() != b"ready":
            raise RuntimeError("the paint watcher did not start: " + watcher.stderr())
        known = {s.pid for s in manager.processes} | self.infra_pids
        argv = (candidate["argv"] or self.chromium_argv(home)) + list(extra_argv)
        after = self.panel.log_length()

        t0 = time.time_ns()
        process = manager.start(name, argv, env)

        def roots():
            # The candidate, and anything handed to us since (daemonised helpers).
            orphans = [p for p, e in parents().items() if e == os.getpid() and p not in known
                        and p != process.pid]
            return tree([process.pid, *orphans])

        result = {"candidate": name, "t0": t0}
        seen = {}

        def is_done():
            # Every process of the tree seen while loading: a process that comes and goes (a
            # web process swapped out on the way to the panel) shows here and not at the end.
            for p in roots():
                seen.setdefault(p, process_name(p))
            return self._painted_report(after) or (not process.is_running() and "exited")

        try:
            report = wait_until(is_done, 60, f"{name}: the panel page's report")
            result["processes_while_loading"] = len(seen)
            result["names_while_loading"] = sorted(seen.values())
            if report == "exited":
                raise RuntimeError(f"{name} exited early ({process.exit_code}): {process.stderr()[-2000:]}")
            result["panel_painted_ms"] = (report["zaman"] * 1e6 - t0) / 1e6
            result["panel_navigation_ms"] = (report["baslangic"] * 1e6 - t0) / 1e6
            if report.get("fcp"):
                result["panel_fcp_ms"] = (report["fcp"] * 1e6 - t0) / 1e6
            request = self.panel.first_request("/", after)
            if request:
                result["panel_request_ms"] = (request * 1e9 - t0) / 1e6
            # The watcher reports each colour once; give it a moment for the last one.
            paints = {}
            last = time.monotonic() + 5
            while len(paints) < len(candidate["colors"]) and time.monotonic() < last:
                line = watcher.popen.stdout.readline()
                if not line:
                    break
                i, timestamp = line.split()
                paints[candidate["colors"][int(i)]] = (int(timestamp) - t0) / 1e6
            result["first_paint_ms"] = paints.get(candidate["colors"][0])
            result["panel_pixel_ms"] = paints.get(PANEL_COLOR)
            watcher.stop()

            time.sleep(3)
            pids = roots()
            result["pss"], result["rss"], result["uss"] = memory(pids)
            result["processes"] = len(pids)
            result["process_names"] = sorted(process_name(p) for p in pids)
            if idle_seconds > 0:
                # From a fixed time after the start, the same for every candidate.
                time.sleep(max(0.0, t0 / 1e9 + idle_from - time.time()))
                result["cpu_ms"], result["wakeups"], result["idle_by_thread"] = measure_idle(roots, idle_seconds)
                result["idle_s"], result["idle_from_s"] = idle_seconds, idle_from
            return result, (process, roots)
        except BaseException:
            self.finish(manager, process, roots, weston)
            raise
        finally:
            result["_manager"] = (manager, weston)

    def finish(self, manager, process, roots, weston):
        remaining = roots()
        for s in reversed(manager.processes):
            s.stop()
        for p in remaining:
            try:
                os.kill(p, signal.SIGKILL)
            except ProcessLookupError:
                pass
        # Reap what was handed to us, so the next run starts from an empty tree.
        last = time.monotonic() + 10
        while time.monotonic() < last:
            leftovers = [p for p, e in parents().items()
                        if e == os.getpid() and p not in self.infra_pids]
            if not leftovers:
                break
            for p in leftovers:
                try:
                    os.kill(p, signal.SIGKILL)
                    os.waitpid(p, os.WNOHANG)
                except (ProcessLookupError, ChildProcessError):
                    pass
            time.sleep(0.05)

    def _start_weston(self, manager, env):
        socket_path = os.path.join(env["XDG_RUNTIME_DIR"], "wayland-bench")
        w = manager.start("weston", [WESTON, "--backend=x11-backend.so", "--use-pixman",
                                       "--shell=kiosk-shell.so", f"--width={WINDOW_SIZE[0]}",
                                       f"--height={WINDOW_SIZE[1]}", "--socket=wayland-bench",
                                       "--idle-time=0"], env)
        wait_until(lambda: os.path.exists(socket_path) or not w.is_running(), 20, "weston")
        if not w.is_running():
            raise RuntimeError("weston did not start: " + w.stderr())
        # The output window must be mapped before the candidate's clock starts.
        wait_until(lambda: any(b.title and "Weston" in b.title for b in self.display.windows()), 20,
              "weston window")
        return w

    def _painted_report(self, after):
        for r in self.panel.reports(after):
            if r.get("olay") == "boyandi":
                return r
        return None


def _spki(certificate):
    """Base64 SHA-256 of the certificate's public key, as Chromium's SPKI allow-list wants."""
    key = subprocess.run(["openssl", "x509", "-in", certificate, "-noout", "-pubkey"],
                             check=True, capture_output=True).stdout
    der = subprocess.run(["openssl", "pkey", "-pubin", "-outform", "der"], input=key,
                         check=True, capture_output=True).stdout
    summary = subprocess.run(["openssl", "dgst", "-sha256", "-binary"], input=der, check=True,
                          capture_output=True).stdout
    return base64.b64encode(summary).decode()


# ---------------------------------------------------------------------------------------------
# Statistics and the table

def summary(values):
    d = [v for v in values if v is not None]
    if not d:
        return None
    return {"median": statistics.median(d), "min": min(d), "max": max(d), "n": len(d)}


def percentile(values, p):
    d = sorted(values)
    if not d:
        return None
    k = (len(d) - 1) * p / 100
    lower = int(k)
    upper = min(lower + 1, len(d) - 1)
    return d[lower] + (d[upper] - d[lower]) * (k - lower)


def format_stat(o, scale=1.0, decimals=0):
    if not o:
        return "–"
    f = f"{{:.{decimals}f}}"
    return f"{f.format(o['median'] / scale)} ({f.format(o['min'] / scale)}–{f.format(o['max'] / scale)})"


COLUMNS = [
    # key, title, scale, decimals
    ("first_paint_ms", "first paint ms", 1, 0),
    ("panel_painted_ms", "panel painted ms", 1, 0),
    ("pss", "PSS MB", 1 << 20, 0),
    ("rss", "RSS MB", 1 << 20, 0),
    ("uss", "USS MB", 1 << 20, 0),
    ("cpu_ms", "idle CPU ms", 1, 0),
    ("wakeups", "idle wake-ups", 1, 0),
    ("processes", "processes", 1, 0),
    ("processes_while_loading", "processes seen while loading", 1, 0),
]


def idle_threads_table(runs, names):
    """Every thread that woke in the idle span, by candidate: median wake-ups and CPU ms."""
    lines = ["| candidate | thread (process/thread) | wake-ups | CPU ms |", "|---|---|---|---|"]
    for name in names:
        by_thread = {}
        for t in runs:
            for thread, (ms, wakeups) in (t.get(name, {}).get("idle_by_thread") or {}).items():
                by_thread.setdefault(thread, []).append((wakeups, ms))
        count = sum(1 for t in runs if t.get(name, {}).get("idle_by_thread") is not None)
        rows = []
        for thread, values in by_thread.items():
            # A thread that didn't wake in a run counts 0 there.
            wakeups = sorted([w for w, _ in values] + [0] * (count - len(values)))
            ms = sorted([m for _, m in values] + [0.0] * (count - len(values)))
            rows.append((statistics.median(wakeups), statistics.median(ms), thread))
        for wakeups, ms, thread in sorted(rows, key=lambda r: (-r[0], r[2])):
            if wakeups >= 1:
                lines.append(f"| {name} | {thread} | {wakeups:g} | {ms:.1f} |")
    return "\n".join(lines)


def table(runs, names):
    lines = []
    idle = next((r.get("idle_s") for t in runs for r in t.values()
                  if isinstance(r, dict) and r.get("idle_s")), 0)
    headers = ["candidate"] + [s[1] for s in COLUMNS]
    lines.append("| " + " | ".join(headers) + " |")
    lines.append("|" + "---|" * len(headers))
    for name in names:
        cells = [name]
        for key, _, scale, decimals in COLUMNS:
            cells.append(format_stat(summary([t[name].get(key) for t in runs if name in t]), scale, decimals))
        lines.append("| " + " | ".join(cells) + " |")
    ratios = ["first_paint_ms", "panel_painted_ms", "pss", "rss", "uss", "cpu_ms", "wakeups"]
    for floor in [name for name in names if name.startswith("floor")]:
        lines.append("")
        lines.append(f"Ratio to {floor} in the same run, median (min–max):")
        lines.append("")
        lines.append("| candidate | " + " | ".join(s[1] for s in COLUMNS if s[0] in ratios) + " |")
        lines.append("|---|" + "---|" * len(ratios))
        for name in names:
            if name == floor:
                continue
            cells = [name]
            for key in ratios:
                o = []
                for t in runs:
                    if name in t and floor in t and t[name].get(key) is not None and t[floor].get(key):
                        o.append(t[name][key] / t[floor][key])
                cells.append(format_stat(summary(o), 1, 2))
            lines.append("| " + " | ".join(cells) + " |")
        differences = []
        for name in names:
            o = [t[name]["panel_painted_ms"] - t[floor]["panel_painted_ms"] for t in runs
                 if name in t and floor in t and name != floor]
            if o:
                differences.append(f"{name} {format_stat(summary(o), 1, 0)} ms")
        if differences:
            lines.append("")
            lines.append(f"Panel painted minus {floor}'s in the same run, median (min–max): "
                         + "; ".join(differences) + ".")
    lines.append("")
    load = " → ".join(t["_load"] for t in (runs[0], runs[-1]) if "_load" in t) if runs else ""
    idle_from = next((r.get("idle_from_s") for t in runs for r in t.values()
                      if isinstance(r, dict) and r.get("idle_s")), 0)
    lines.append(f"{len(runs)} interleaved runs; idle figures over {idle:g} s from {idle_from:g} s after the "
                 f"start; load average of the machine (1 min) at the first and last run: {load}.")
    return "\n".join(lines)


# ---------------------------------------------------------------------------------------------
# The client's own paths

# The floor's echo scheme and the path of its bridge benchmark page on the panel.
ECHO_SCHEME = "morvellan-taban"
FLOOR_BRIDGE_PATH = "/olcum/kopru-taban"


def measure_bridge(measurer, repeats, smoke):
    """Bridge round trips measured by a panel page in the real client, and the same requests made
    with fetch() to the floor's echo scheme (the engine's own page -> UI process -> page round
    trip). Each repeat runs both, the order swapped every other repeat, so drift in the machine's
    load reaches both alike; the ratios pair the client's run with the floor's of the same repeat."""
    def page_script(name):
        with open(os.path.join(HERE, "page", name), encoding="utf-8") as f:
            return f.read()
    shared = page_script("round_trips.js")
    sequential = 1000 if not smoke else 50
    concurrent = 200 if not smoke else 20

    def page(constants, script):
        html = ("<!doctype html><html lang=\"tr\"><head><meta charset=\"utf-8\"><title>Köprü ölçümü"
                "</title></head><body><h1>Köprü ölçümü</h1>"
                f"<script>const SEQUENTIAL = {sequential}, CONCURRENT = {concurrent}{constants};</script>"
                "</body></html>")
        return inject_script(html, shared + "\n" + page_script(script))

    measurer.panel.set_root_page(page("", "bridge_measure.js"))
    status, _ = measurer.panel.request("POST", "/__yanit", {
        "yol": FLOOR_BRIDGE_PATH, "govde": page(f", ECHO_SCHEME = {json.dumps(ECHO_SCHEME)}",
                                                "floor_bridge_measure.js")})
    if status != 200:
        raise RuntimeError("could not plant the floor's bridge page")
    argv = {
        "client": [measurer.a.client],
        "floor": [measurer.a.floor, "--certificate", measurer.record["certificate"], "--host", "panel.localhost",
                  "--echo-scheme", ECHO_SCHEME, measurer.url.rstrip("/") + FLOOR_BRIDGE_PATH],
    }

    def side():
        return {"sequential": [], "concurrent": [], "concurrent_total": [], "errors": [],
                "sequential_mean": [], "sequential_block_median": [], "concurrent_p99": []}
    # The client's figures stay at the top level; the floor's are under "floor".
    results = dict(side(), concurrency=concurrent, calls=sequential, floor=side(),
                   ratio_concurrent_p99=[], ratio_sequential_mean=[], ratio_sequential_block_median=[])
    try:
        for repeat in range(repeats):
            order = ["client", "floor"] if repeat % 2 == 0 else ["floor", "client"]
            pair = {}
            for name in order:
                home, env = measurer.run_env(f"bridge-{name}")
                manager = processes.ProcessManager(home)
                after = measurer.panel.log_length()
                process = manager.start(name, argv[name], env)
                into = results if name == "client" else results["floor"]
                try:
                    r = wait_until(lambda: next((x for x in measurer.panel.reports(after)
                                            if x.get("tur") == "olcum-kopru"), None)
                              or (not process.is_running() and "exited"), 120,
                              f"the bridge benchmark's report ({name})")
                    if r == "exited":
                        raise RuntimeError(f"{name} exited early: " + process.stderr()[-2000:])
                    if r.get("hata"):
                        into["errors"].append(r["hata"])
                        if into is not results:
                            results["errors"].append(f"{name}: {r['hata']}")
                    else:
                        # Per launch, the figures that one stall of the machine can't move much:
                        # the median over the bursts of each one's p99, the median of the blocks'
                        # means per call.
                        bursts = r["ayni_anda_turlari"]
                        into["sequential"] += r["sirali"]
                        into["concurrent"] += [t for burst in bursts for t in burst]
                        into["concurrent_total"] += r["ayni_anda_tur_toplamlari"]
                        into["sequential_mean"].append(r["sirali_toplam"] / len(r["sirali"]))
                        into["sequential_block_median"].append(statistics.median(r["sirali_bloklar"]))
                        into["concurrent_p99"].append(statistics.median(percentile(b, 99) for b in bursts))
                        pair[name] = into
                finally:
                    measurer.finish(manager, process, lambda: tree([process.pid]), None)
            if len(pair) == 2:
                for key in ("concurrent_p99", "sequential_block_median", "sequential_mean"):
                    if results["floor"][key][-1] > 0:
                        results["ratio_" + key].append(results[key][-1] / results["floor"][key][-1])
    finally:
        measurer.panel.set_root_page(measurer.measured_root)
    return results


def _web_processes(pids):
    return [p for p in pids if process_name(p).startswith("WebKitWebProces")]


def measure_ctrl_n(measurer, window_count, name="client", candidate=None):
    """Ctrl+N in the main window -> the new window's panel page reports itself painted, each press
    once the candidate has had its idle moment (its spare web view is up: one web process more than
    windows, or 40 s passed); then the PSS of the spare made after the last press (the processes
    that appeared after it)."""
    candidate = candidate or {"argv": [measurer.a.client], "colors": [START_PAGE_COLOR, PANEL_COLOR]}
    result, (process, roots) = measurer.run(name + "-ctrl-n", candidate, 0)
    manager, _ = result["_manager"]
    measurements = []

    def settle(windows):
        try:
            wait_until(lambda: len(_web_processes(roots())) > windows, 40, "the spare web view")
        except Exception:  # a candidate without a spare: measured as it is
            pass
        time.sleep(1)

    try:
        main_window = wait_until(lambda: next((p for p in measurer.display.windows(process.pid) if p.role == "main"), None),
                    20, "main window")
        settle(1)
        one_window_pss = memory(roots())[0]
        for i in range(window_count):
            if i:
                settle(1 + i)
            # Keys go where the input focus is (XTEST), as a keyboard's would.
            measurer.display.run("xdotool", "windowactivate", "--sync", str(main_window.xid), check=False)
            time.sleep(0.3)
            after = measurer.panel.log_length()
            t0 = time.time_ns()
            measurer.display.run("xdotool", "key", "--clearmodifiers", "ctrl+n")
            r = wait_until(lambda: next((x for x in measurer.panel.reports(after) if x.get("olay") == "boyandi"),
                                   None), 30, "the new window's report")
            measurements.append({"painted_ms": (r["zaman"] * 1e6 - t0) / 1e6,
                             "navigation_ms": (r["baslangic"] * 1e6 - t0) / 1e6})
        time.sleep(2)
        known = set(roots())
        final_pss = memory(known)[0]
        spare_pss = None
        try:
            wait_until(lambda: _web_processes(set(roots()) - known), 40, "the next spare web view")
            time.sleep(2)
            spare_pss = memory(set(roots()) - known)[0]
        except Exception:
            pass
    finally:
        measurer.finish(manager, process, roots, None)
    result = {"measurements": measurements, "spare_pss": spare_pss,
              "pss_per_window": (final_pss - one_window_pss) / max(1, window_count)}
    if spare_pss is None:
        result["unmeasured"] = f"no spare web view appeared after the last new window ({name})"
    return result


def measure_ctrl_n_pairs(measurer, launches, presses):
    """The client's Ctrl+N and the floor's (the same web view with compositing off, a spare view
    kept the same way, a new window on Ctrl+N), in alternating launches; memory figures are the
    medians over the launches."""
    floor = measurer.candidates()["floor-nogl-spare"]
    runs = {"client": [], "floor": []}
    for _ in range(launches):
        runs["client"].append(measure_ctrl_n(measurer, presses))
        runs["floor"].append(measure_ctrl_n(measurer, presses, "floor-nogl-spare", floor))

    def merged(results):
        spare = [r["spare_pss"] for r in results if r["spare_pss"] is not None]
        out = {"measurements": [m for r in results for m in r["measurements"]],
               "pss_per_window": statistics.median(r["pss_per_window"] for r in results),
               "spare_pss": statistics.median(spare) if spare else None}
        unmeasured = [r["unmeasured"] for r in results if r.get("unmeasured")]
        if unmeasured:
            out["unmeasured"] = unmeasured[0]
        return out

    client, floors = merged(runs["client"]), merged(runs["floor"])
    client["floor"] = floors
    if floors.get("unmeasured") and not client.get("unmeasured"):
        client["unmeasured"] = floors["unmeasured"]
    return client


def measure_micro(a, smoke):
    argv = [a.micro, "--benchmark_format=json"]
    if smoke:
        argv.append("--benchmark_min_time=0.01")
    r = subprocess.run(argv, capture_output=True, text=True, timeout=600)
    if r.returncode != 0:
        raise RuntimeError("micro benchmarks failed: " + r.stderr[-2000:])
    return json.loads(r.stdout)


# ---------------------------------------------------------------------------------------------

def read_record(path):
    with open(path, encoding="utf-8") as f:
        record = json.load(f)
    dir_path = os.path.dirname(os.path.abspath(path))
    from urllib.parse import urlsplit
    panel = urlsplit(record["panelOrigin"])
    update = urlsplit(record["update"]["endpoint"])
    certificate = os.path.join(dir_path, record["testCertificate"])
    return {
        "port": panel.port or 443,
        "update_port": update.port if update.hostname == "localhost" else None,
        "certificate": certificate,
        "key": os.path.splitext(certificate)[0] + ".key",
    }


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--client", required=True)
    ap.add_argument("--floor", required=True)
    ap.add_argument("--paint-watch", dest="paint", required=True)
    ap.add_argument("--micro")
    ap.add_argument("--record", required=True, help="the configuration record the client was built with")
    ap.add_argument("--output", required=True, help="folder for results and logs")
    ap.add_argument("--rounds", type=int, default=7, help="interleaved runs (plus one warm-up)")
    ap.add_argument("--idle", type=float, default=60, help="idle span in seconds")
    ap.add_argument("--idle-from", type=float, default=60,
                    help="seconds after the start at which the idle span begins")
    ap.add_argument("--smoke", action="store_true")
    ap.add_argument("--candidates", help="comma-separated subset: client,floor,chromium,cog")
    ap.add_argument("--floor-arg", action="append", default=[],
                    help="extra argument for the floor (to weigh one web-view setting)")
    ap.add_argument("--variant", action="append", default=[],
                    help="NAME:ARG,ARG… a further floor candidate 'floor-NAME' with those arguments, "
                         "e.g. nogl:--acceleration,never")
    ap.add_argument("--client-variant", action="append", default=[],
                    help="NAME:PATH a further client build 'client-NAME' (built with the same record)")
    a = ap.parse_args()
    if a.smoke:
        a.rounds, a.idle, a.idle_from = 1, 2, 0

    # Paths go into the candidates' environment (XDG_RUNTIME_DIR must be absolute).
    a.output = os.path.abspath(a.output)
    for field in ("client", "floor", "paint", "micro", "record"):
        if getattr(a, field):
            setattr(a, field, os.path.abspath(getattr(a, field)))
    os.makedirs(a.output, exist_ok=True)
    log_dir = tempfile.mkdtemp(prefix="work-", dir=a.output)
    record = read_record(a.record)
    measurer = Measurer(a, record, log_dir)
    success = False
    try:
        candidates = measurer.candidates()
        if a.candidates:
            candidates = {k: v for k, v in candidates.items() if k in a.candidates.split(",")}
        if a.floor_arg and "floor" in candidates:
            candidates["floor"]["argv"] = candidates["floor"]["argv"][:-1] + a.floor_arg + [measurer.url]
        for variant in a.client_variant:
            name, _, path = variant.partition(":")
            candidates["client-" + name] = dict(candidates["client"], argv=[os.path.abspath(path)])
        for variant in a.variant:
            name, _, args = variant.partition(":")
            floor = measurer.candidates()["floor"]
            candidates["floor-" + name] = dict(floor, argv=floor["argv"][:-1] + args.split(",") + [measurer.url])
        measurer.panel.set_root_page(measurer.measured_root)

        runs = []
        total = a.rounds if a.smoke else a.rounds + 1
        for rounds in range(total):
            results = {}
            with open("/proc/loadavg") as f:
                load = f.read().split()[0]
            for name, candidate in candidates.items():
                result, (process, roots) = measurer.run(name, candidate, a.idle, idle_from=a.idle_from)
                manager, weston = result.pop("_manager")
                measurer.finish(manager, process, roots, weston)
                results[name] = result
                print(f"  run {rounds}{' (warm-up)' if rounds == 0 and not a.smoke else ''} {name}: "
                      f"first paint {result.get('first_paint_ms') or 0:.0f} ms, panel painted "
                      f"{result['panel_painted_ms']:.0f} ms, PSS {result['pss'] / 2**20:.0f} MB, "
                      f"{result['processes']} processes", flush=True)
            if a.smoke or rounds > 0:
                results["_load"] = load
                runs.append(results)

        report = {"runs": runs, "candidates": list(candidates)}
        text = ["## Side by side", "", table(runs, list(candidates)), "",
                "Threads that woke in the idle span, median over the runs:", "",
                idle_threads_table(runs, list(candidates)), ""]

        if "client" in candidates:
            bridge = _guarded(lambda: measure_bridge(measurer, 1 if a.smoke else 5, a.smoke),
                             {"sequential": [], "concurrent": [], "concurrent_total": [], "errors": []})
            ctrl_n = _guarded(lambda: measure_ctrl_n_pairs(measurer, 1 if a.smoke else 3, 1 if a.smoke else 3),
                              {"measurements": []})
            report["bridge"], report["ctrl_n"] = bridge, ctrl_n
            text += ["## The client's own paths", ""]
            text += _paths_table(bridge, ctrl_n)
        if a.micro:
            micro = _guarded(lambda: measure_micro(a, a.smoke), {})
            report["micro"] = micro
            text += _micro_table(micro)
        unmeasured = [name for name, r in (("bridge", report.get("bridge")), ("Ctrl+N", report.get("ctrl_n")),
                                           ("micro", report.get("micro")))
                    if isinstance(r, dict) and (r.get("unmeasured") or r.get("errors"))]
        output_text = "\n".join(text)
        print()
        print(output_text)
        with open(os.path.join(a.output, "results.json"), "w", encoding="utf-8") as f:
            json.dump(report, f, indent=1, ensure_ascii=False, default=str)
        with open(os.path.join(a.output, "results.md"), "w", encoding="utf-8") as f:
            f.write(output_text + "\n")
        success = True
        if a.smoke and unmeasured:
            print(f"bench smoke: not measured: {', '.join(unmeasured)}", file=sys.stderr)
            return 1
    finally:
        measurer.close()
        if success and not os.environ.get("MORVELLAN_BENCH_KEEP"):
            shutil.rmtree(log_dir, ignore_errors=True)
    return 0


def _guarded(is_, fallback):
    """A path that can't be measured (a piece of the client missing or broken) is reported in
    the table instead of ending the whole run."""
    try:
        return is_()
    except Exception as error:  # noqa: BLE001
        print(f"  not measured: {error}", flush=True)
        return dict(fallback, unmeasured=str(error))


def _bridge_floor_table(bridge):
    """The client's bridge against the floor's echo scheme, from the same repeats: median (min–max)
    over the repeats of each one's figure, and of the client/floor ratio within a repeat."""
    floor = bridge.get("floor")
    if not floor or not (bridge.get("sequential_mean") or floor.get("sequential_mean")):
        return []
    def cell(values, decimals):
        return format_stat(summary(values), 1, decimals)
    def row(title, key, decimals):
        return (f"| {title} | {cell(bridge[key], decimals)} | {cell(floor[key], decimals)} | "
                f"{cell(bridge['ratio_' + key], 2)} |")
    n, calls = bridge["concurrency"], bridge["calls"]
    s = ["| round trip | client | floor | client / floor |", "|---|---|---|---|"]
    s.append(row(f"{n} at once, p99 (ms; a launch's median over its bursts)", "concurrent_p99", 1))
    s.append(row(f"{calls} one after the other, mean per call (ms; a launch's median over 10 blocks)",
                 "sequential_block_median", 3))
    s.append(row(f"{calls} one after the other, mean per call over the whole run (ms)", "sequential_mean", 3))
    s.append(f"| {n} at once, all settled (ms; every burst) | {cell(bridge['concurrent_total'], 1)} | "
             f"{cell(floor['concurrent_total'], 1)} | |")
    if floor["errors"]:
        s.append(f"| floor errors | | {floor['errors'][0]} ({len(floor['errors'])}) | |")
    s.append("")
    s.append(f"Median (min–max) over {len(bridge['ratio_sequential_mean'])} repeats, each a launch of the client "
             "and one of the floor; ratios within a repeat. The floor is the same POST made with fetch() to "
             "a scheme the floor answers at once on its UI thread.")
    s.append("")
    return s


def _paths_table(bridge, ctrl_n):
    s = _bridge_floor_table(bridge)
    s += ["| path | median | p99 | min–max | n |", "|---|---|---|---|---|"]
    concurrency = bridge.get("concurrency", 200)
    for name, key in (("bridge call, sequential (ms)", "sequential"), (f"bridge call, {concurrency} at once (ms)", "concurrent")):
        d = bridge[key]
        if d:
            s.append(f"| {name} | {statistics.median(d):.3f} | {percentile(d, 99):.3f} | "
                     f"{min(d):.3f}–{max(d):.3f} | {len(d)} |")
    if bridge.get("sequential_mean"):
        d = bridge["sequential_mean"]
        s.append(f"| bridge call, sequential, mean of a run (ms) | {statistics.median(d):.3f} | – | "
                 f"{min(d):.3f}–{max(d):.3f} | {len(d)} |")
    if bridge["concurrent_total"]:
        d = bridge["concurrent_total"]
        s.append(f"| {concurrency} at once, all settled (ms) | {statistics.median(d):.1f} | – | {min(d):.1f}–{max(d):.1f} | {len(d)} |")
    if bridge["errors"]:
        s.append(f"| bridge errors | {bridge['errors'][0]} | | | {len(bridge['errors'])} |")
    if ctrl_n.get("unmeasured"):
        s.append(f"| Ctrl+N | not measured: {ctrl_n['unmeasured']} | | | |")
    if bridge.get("unmeasured"):
        s.append(f"| bridge | not measured: {bridge['unmeasured']} | | | |")
    for who, r in (("", ctrl_n), ("floor: ", ctrl_n.get("floor") or {"measurements": []})):
        d = [o["painted_ms"] for o in r["measurements"]]
        if not d:
            continue
        s.append(f"| {who}Ctrl+N -> new window painted (ms) | {statistics.median(d):.0f} | – | "
                 f"{min(d):.0f}–{max(d):.0f} | {len(d)} |")
        g = [o["navigation_ms"] for o in r["measurements"]]
        s.append(f"| {who}Ctrl+N -> its page starts loading (ms) | {statistics.median(g):.0f} | – | "
                 f"{min(g):.0f}–{max(g):.0f} | {len(g)} |")
    d = [o["painted_ms"] for o in ctrl_n["measurements"]]
    if d:
        s.append(f"| PSS per further window (MB) | {ctrl_n['pss_per_window'] / 2**20:.0f} | | | |")
        if ctrl_n.get("spare_pss") is not None:
            s.append(f"| PSS of the spare web view and its sandbox (MB) | {ctrl_n['spare_pss'] / 2**20:.0f} | | | |")
    s.append("")
    s.append("The web engine rounds performance.now() to whole milliseconds, so single bridge calls "
             "read 0 or 1 ms; the mean of a run (total time / calls) is the precise figure.")
    s.append("")
    return s


def _micro_table(micro):
    s = ["| micro benchmark | time per iteration | iterations |", "|---|---|---|"]
    if micro.get("unmeasured"):
        s.append(f"| all | not measured: {micro['unmeasured']} | |")
    for b in micro.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration":
            continue
        unit = b.get("time_unit", "ns")
        extra = ""
        if "items_per_second" in b and b["items_per_second"]:
            extra = f" ({1e9 / b['items_per_second']:.0f} ns per item)"
        s.append(f"| {b['name']} | {b['real_time']:.0f} {unit}{extra} | {b['iterations']} |")
    s.append("")
    return s


if __name__ == "__main__":
    sys.exit(main())
