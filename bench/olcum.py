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
                outside through X (morvellan_boya_izle)
  panel painted wall clock at exec -> the panel root's own report (performance.timeOrigin +
                performance.now() two animation frames after load), posted to the local server
  PSS, RSS      whole process tree (descendants, and orphans handed to us as their subreaper),
                smaps_rollup, after load and 3 s idle
  CPU, wake-ups sum over every thread of the tree (schedstat: time on CPU, timeslices) over the
                idle span that follows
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

BURASI = os.path.dirname(os.path.abspath(__file__))
KOK = os.path.dirname(BURASI)
sys.path.insert(0, os.path.join(KOK, "tests"))

from harness import ag, surecler, x11  # noqa: E402  (surecler makes us the subreaper)
from harness.bekle import bekle  # noqa: E402

PANEL_RENGI = "f4f7f7"        # body background of the panel pages
BASLANGIC_RENGI = "0b2e30"    # background of the client's start page
PENCERE = (1320, 840)
# Points in the left margin of a 1320 x 840 window centred on the 1920 x 1080 screen: the panel
# page shows its body background there, the start page its own background.
ORNEK_X = 350
ORNEK_Y = "400,540,700"
CHROMIUM = "/usr/lib/chromium/chromium"
COG = "/usr/bin/cog"
WESTON = "/usr/bin/weston"


# ---------------------------------------------------------------------------------------------
# The panel server and its control socket

class _UnixBaglantisi(http.client.HTTPConnection):
    def __init__(self, yol):
        super().__init__("localhost", timeout=10)
        self._yol = yol

    def connect(self):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(10)
        self.sock.connect(self._yol)


class Panel:
    def __init__(self, yonetici, env, kayit, klasor):
        self.port = kayit["port"]
        self.host = f"panel.localhost:{self.port}"
        self.denetim = os.path.join(klasor, "panel.sock")
        hazir = os.path.join(klasor, "panel.hazir")
        argv = ["/usr/bin/python3", os.path.join(KOK, "tests", "panel", "sunucu.py"),
                "--sertifika", kayit["sertifika"], "--anahtar", kayit["anahtar"],
                "--port", str(self.port), "--denetim", self.denetim, "--hazir", hazir, "--sessiz"]
        if kayit.get("guncelleme_portu"):
            argv += ["--port", str(kayit["guncelleme_portu"])]
        self.surec = yonetici.baslat("panel", argv, env)
        bekle(lambda: os.path.exists(hazir) or not self.surec.calisiyor(), 20, "panel sunucusu")
        if not self.surec.calisiyor():
            raise RuntimeError("panel sunucusu başlamadı: " + self.surec.stderr())

    def istek(self, yontem, yol, govde=None):
        b = _UnixBaglantisi(self.denetim)
        try:
            veri = json.dumps(govde).encode() if govde is not None else None
            b.request(yontem, yol, body=veri, headers={"Host": self.host, "Content-Type": "application/json"})
            y = b.getresponse()
            return y.status, y.read()
        finally:
            b.close()

    def sayfa(self, yol):
        durum, govde = self.istek("GET", yol)
        if durum != 200:
            raise RuntimeError(f"{yol}: {durum}")
        return govde.decode("utf-8")

    def kok_sayfasini_ayarla(self, html):
        self.istek("POST", "/__sifirla")
        durum, _ = self.istek("POST", "/__yanit", {"yol": "/", "govde": html})
        if durum != 200:
            raise RuntimeError("kök sayfası yerleştirilemedi")

    def raporlar(self, sonra=0):
        """What the pages posted to /__sonuc, with the record's index."""
        durum, govde = self.istek("GET", f"/__kayit?sonra={sonra}")
        sonuc = []
        for g in json.loads(govde):
            if g["yol"] == "/__sonuc" and g["govde"]:
                try:
                    veri = json.loads(g["govde"])
                except ValueError:
                    continue
                if isinstance(veri, dict) and veri.get("tur", "").startswith("olcum"):
                    veri["_sira"] = g["sira"]
                    sonuc.append(veri)
        return sonuc

    def ilk_istek(self, yol, sonra):
        """Wall-clock time (s) the server read the first request for `yol` after record `sonra`."""
        _, govde = self.istek("GET", f"/__kayit?sonra={sonra}")
        return next((g["zaman"] for g in json.loads(govde) if g["yol"] == yol and g["yontem"] == "GET"), None)

    def kayit_uzunlugu(self):
        _, govde = self.istek("GET", "/__kayit")
        return len(json.loads(govde))


def betik_ekle(html, betik):
    etiket = "<script>\n" + betik + "\n</script>\n"
    i = html.rfind("</body>")
    return html[:i] + etiket + html[i:] if i >= 0 else html + etiket


# ---------------------------------------------------------------------------------------------
# Process trees and /proc

def _stat(pid):
    with open(f"/proc/{pid}/stat", "rb") as f:
        return f.read().rsplit(b")", 1)[1].split()


def ebeveynler():
    harita = {}
    for ad in os.listdir("/proc"):
        if ad.isdigit():
            try:
                alanlar = _stat(ad)
            except OSError:
                continue
            if alanlar[0] != b"Z":
                harita[int(ad)] = int(alanlar[1])
    return harita


def agac(kokler):
    """Every live process under the given roots."""
    harita = ebeveynler()
    cocuklar = {}
    for pid, ebeveyn in harita.items():
        cocuklar.setdefault(ebeveyn, []).append(pid)
    sonuc, yigin = [], [k for k in kokler if k in harita]
    while yigin:
        p = yigin.pop()
        sonuc.append(p)
        yigin.extend(cocuklar.get(p, []))
    return sorted(set(sonuc))


def surec_adi(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def bellek(pidler):
    """PSS, RSS and USS (private pages) of the processes, in bytes. PSS and USS both depend on
    what else on the machine maps the same library pages (another web engine running beside
    shares them); RSS does not."""
    toplam = {"Pss:": 0, "Rss:": 0, "Private_Clean:": 0, "Private_Dirty:": 0}
    for p in pidler:
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for satir in f:
                    alanlar = satir.split()
                    if alanlar and alanlar[0] in toplam:
                        toplam[alanlar[0]] += int(alanlar[1])
        except OSError:
            pass
    return (toplam["Pss:"] * 1024, toplam["Rss:"] * 1024,
            (toplam["Private_Clean:"] + toplam["Private_Dirty:"]) * 1024)


def is_parcaciklari(pidler):
    """tid -> (ns on CPU, timeslices, "process/thread") for every thread of the processes."""
    sonuc = {}
    for p in pidler:
        try:
            tidler = os.listdir(f"/proc/{p}/task")
        except OSError:
            continue
        surec = surec_adi(p)
        for t in tidler:
            try:
                with open(f"/proc/{p}/task/{t}/schedstat") as f:
                    alanlar = f.read().split()
                with open(f"/proc/{p}/task/{t}/comm") as f:
                    ad = f.read().strip()
                if int(t) == p:
                    ad = "ana"  # the main (UI) thread
                sonuc[int(t)] = (int(alanlar[0]), int(alanlar[2]), f"{surec}/{ad}")
            except (OSError, IndexError, ValueError):
                continue
    return sonuc


def bosta_olc(kokler_fn, saniye):
    """CPU time (ms) and wake-ups of the tree over `saniye` seconds of idle. Threads born in the
    span count whole; threads that end in it are lost (rare at idle)."""
    once = is_parcaciklari(kokler_fn())
    time.sleep(saniye)
    sonra = is_parcaciklari(kokler_fn())
    cpu = uyanma = 0
    dagilim = {}
    for tid, (ns, dilim, ad) in sonra.items():
        ns0, dilim0, _ = once.get(tid, (0, 0, ad))
        cpu += max(0, ns - ns0)
        uyanma += max(0, dilim - dilim0)
        if ns > ns0:
            dagilim[ad] = dagilim.get(ad, 0) + (ns - ns0) / 1e6
    return cpu / 1e6, uyanma, dict(sorted(dagilim.items(), key=lambda x: -x[1])[:8])


# ---------------------------------------------------------------------------------------------
# One measured start

class Olcer:
    def __init__(self, a, kayit, klasor):
        self.a = a
        self.kayit = kayit
        self.klasor = klasor
        self.altyapi = surecler.SurecYoneticisi(klasor)
        self.ag = ag.AgAlani(cevrimici=True)
        self.temel_env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin",
            "LANG": "C.UTF-8",
            "NO_AT_BRIDGE": "1",
            "XDG_DATA_DIRS": "/usr/local/share:/usr/share",
        }
        self.ekran = x11.Ekran(self.altyapi, dict(self.temel_env), klasor)
        env = dict(self.ekran.env)
        dbus = self.altyapi.baslat(
            "dbus", ["/usr/bin/dbus-daemon", "--config-file",
                     os.path.join(KOK, "tests", "harness", "dbus-oturum.conf"),
                     "--nofork", "--print-address=1"], env, stdout=subprocess.PIPE)
        adres = dbus.popen.stdout.readline().decode().strip()
        if not adres:
            raise RuntimeError("D-Bus başlamadı: " + dbus.stderr())
        env["DBUS_SESSION_BUS_ADDRESS"] = adres
        self.env = env
        self.panel = Panel(self.altyapi, env, kayit, klasor)
        self.altyapi_pidleri = {s.pid for s in self.altyapi.surecler}
        self.sira = 0

        kok_html = self.panel.sayfa("/")
        with open(os.path.join(BURASI, "sayfa", "olcum.js"), encoding="utf-8") as f:
            self.olcum_betigi = f.read()
        self.olculu_kok = betik_ekle(kok_html, self.olcum_betigi)
        self.spki = _spki(kayit["sertifika"])

    def kapat(self):
        self.altyapi.hepsini_durdur()
        self.ag.kapat()

    # -- environment of one run -------------------------------------------------------------

    def calisma_ortami(self, ad):
        self.sira += 1
        ev = os.path.join(self.klasor, f"{self.sira:03d}-{ad}")
        env = dict(self.env, HOME=ev)
        for degisken, alt in (("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"),
                              ("XDG_CACHE_HOME", ".cache"), ("XDG_RUNTIME_DIR", "calisma")):
            env[degisken] = os.path.join(ev, alt)
            os.makedirs(env[degisken], mode=0o700, exist_ok=True)
        return ev, env

    def adaylar(self):
        url = f"https://panel.localhost:{self.kayit['port']}/"
        hepsi = {
            "client": {"argv": [self.a.istemci], "renkler": [BASLANGIC_RENGI, PANEL_RENGI]},
            "floor": {"argv": [self.a.taban, "--sertifika", self.kayit["sertifika"],
                               "--host", "panel.localhost", url], "renkler": [PANEL_RENGI]},
            # The same with compositing off, as the client runs where no GPU is reachable.
            "floor-nogl": {"argv": [self.a.taban, "--sertifika", self.kayit["sertifika"],
                                    "--host", "panel.localhost", "--hizlandirma", "asla", url],
                           "renkler": [PANEL_RENGI]},
            "chromium": {"argv": None, "renkler": [PANEL_RENGI]},
            "cog": {"argv": [COG, "-P", "wl", "--ignore-tls-errors", url], "renkler": [PANEL_RENGI],
                    "weston": True},
        }
        if not os.access(CHROMIUM, os.X_OK):
            hepsi.pop("chromium")
            print("  chromium is not installed: left out", flush=True)
        if not (os.access(COG, os.X_OK) and os.access(WESTON, os.X_OK)):
            hepsi.pop("cog")
            print("  cog or weston is not installed: left out", flush=True)
        self.url = url
        return hepsi

    def chromium_argv(self, ev):
        x = (x11.EKRAN_BOYUTU[0] - PENCERE[0]) // 2
        y = (x11.EKRAN_BOYUTU[1] - PENCERE[1]) // 2
        return [CHROMIUM, f"--app={self.url}", f"--user-data-dir={os.path.join(ev, 'chromium')}",
                "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--no-default-browser-check", "--password-store=basic",
                f"--window-size={PENCERE[0]},{PENCERE[1]}", f"--window-position={x},{y}",
                f"--ignore-certificate-errors-spki-list={self.spki}"]

    # -- one start ------------------------------------------------------------------------------

    def calistir(self, ad, aday, bosta_saniye, ek_argv=()):
        ev, env = self.calisma_ortami(ad)
        yonetici = surecler.SurecYoneticisi(ev)
        weston = None
        if aday.get("weston"):
            weston = self._weston_baslat(yonetici, env)
            env = dict(env, WAYLAND_DISPLAY="wayland-bench")
        izleyici = yonetici.baslat(
            "boya", [self.a.boya, "--x", str(ORNEK_X), "--y", ORNEK_Y, "--sure", "60",
                     *sum((["--renk", r] for r in aday["renkler"]), [])],
            self.env, stdout=subprocess.PIPE)
        if izleyici.popen.stdout.readline().strip() != b"hazir":
            raise RuntimeError("boya izleyici başlamadı: " + izleyici.stderr())
        bilinen = {s.pid for s in yonetici.surecler} | self.altyapi_pidleri
        argv = (aday["argv"] or self.chromium_argv(ev)) + list(ek_argv)
        sonra = self.panel.kayit_uzunlugu()

        t0 = time.time_ns()
        surec = yonetici.baslat(ad, argv, env)

        def kokler():
            # The candidate, and anything handed to us since (daemonised helpers).
            yetimler = [p for p, e in ebeveynler().items() if e == os.getpid() and p not in bilinen
                        and p != surec.pid]
            return agac([surec.pid, *yetimler])

        sonuc = {"aday": ad, "t0": t0}
        gorulen = {}

        def bitti_mi():
            # Every process of the tree seen while loading: a process that comes and goes (a
            # web process swapped out on the way to the panel) shows here and not at the end.
            for p in kokler():
                gorulen.setdefault(p, surec_adi(p))
            return self._boyandi_raporu(sonra) or (not surec.calisiyor() and "bitti")

        try:
            rapor = bekle(bitti_mi, 60, f"{ad}: panel sayfasının raporu")
            sonuc["yuklerken_surecler"] = len(gorulen)
            sonuc["yuklerken_adlar"] = sorted(gorulen.values())
            if rapor == "bitti":
                raise RuntimeError(f"{ad} erken çıktı ({surec.donus_kodu}): {surec.stderr()[-2000:]}")
            sonuc["panel_boyandi_ms"] = (rapor["zaman"] * 1e6 - t0) / 1e6
            sonuc["panel_gezinme_ms"] = (rapor["baslangic"] * 1e6 - t0) / 1e6
            if rapor.get("fcp"):
                sonuc["panel_fcp_ms"] = (rapor["fcp"] * 1e6 - t0) / 1e6
            istek = self.panel.ilk_istek("/", sonra)
            if istek:
                sonuc["panel_istek_ms"] = (istek * 1e9 - t0) / 1e6
            # The watcher reports each colour once; give it a moment for the last one.
            boyalar = {}
            son = time.monotonic() + 5
            while len(boyalar) < len(aday["renkler"]) and time.monotonic() < son:
                satir = izleyici.popen.stdout.readline()
                if not satir:
                    break
                i, zaman = satir.split()
                boyalar[aday["renkler"][int(i)]] = (int(zaman) - t0) / 1e6
            sonuc["ilk_boya_ms"] = boyalar.get(aday["renkler"][0])
            sonuc["panel_piksel_ms"] = boyalar.get(PANEL_RENGI)
            izleyici.durdur()

            time.sleep(3)
            pidler = kokler()
            sonuc["pss"], sonuc["rss"], sonuc["uss"] = bellek(pidler)
            sonuc["surecler"] = len(pidler)
            sonuc["surec_adlari"] = sorted(surec_adi(p) for p in pidler)
            if bosta_saniye > 0:
                sonuc["cpu_ms"], sonuc["uyanma"], sonuc["cpu_dagilimi"] = bosta_olc(kokler, bosta_saniye)
                sonuc["bosta_s"] = bosta_saniye
            return sonuc, (surec, kokler)
        except BaseException:
            self.bitir(yonetici, surec, kokler, weston)
            raise
        finally:
            sonuc["_yonetici"] = (yonetici, weston)

    def bitir(self, yonetici, surec, kokler, weston):
        kalan = kokler()
        for s in reversed(yonetici.surecler):
            s.durdur()
        for p in kalan:
            try:
                os.kill(p, signal.SIGKILL)
            except ProcessLookupError:
                pass
        # Reap what was handed to us, so the next run starts from an empty tree.
        son = time.monotonic() + 10
        while time.monotonic() < son:
            kalanlar = [p for p, e in ebeveynler().items()
                        if e == os.getpid() and p not in self.altyapi_pidleri]
            if not kalanlar:
                break
            for p in kalanlar:
                try:
                    os.kill(p, signal.SIGKILL)
                    os.waitpid(p, os.WNOHANG)
                except (ProcessLookupError, ChildProcessError):
                    pass
            time.sleep(0.05)

    def _weston_baslat(self, yonetici, env):
        soket = os.path.join(env["XDG_RUNTIME_DIR"], "wayland-bench")
        w = yonetici.baslat("weston", [WESTON, "--backend=x11-backend.so", "--use-pixman",
                                       "--shell=kiosk-shell.so", f"--width={PENCERE[0]}",
                                       f"--height={PENCERE[1]}", "--socket=wayland-bench",
                                       "--idle-time=0"], env)
        bekle(lambda: os.path.exists(soket) or not w.calisiyor(), 20, "weston")
        if not w.calisiyor():
            raise RuntimeError("weston başlamadı: " + w.stderr())
        # The output window must be mapped before the candidate's clock starts.
        bekle(lambda: any(b.baslik and "Weston" in b.baslik for b in self.ekran.pencereler()), 20,
              "weston penceresi")
        return w

    def _boyandi_raporu(self, sonra):
        for r in self.panel.raporlar(sonra):
            if r.get("olay") == "boyandi":
                return r
        return None


def _spki(sertifika):
    """Base64 SHA-256 of the certificate's public key, as Chromium's SPKI allow-list wants."""
    anahtar = subprocess.run(["openssl", "x509", "-in", sertifika, "-noout", "-pubkey"],
                             check=True, capture_output=True).stdout
    der = subprocess.run(["openssl", "pkey", "-pubin", "-outform", "der"], input=anahtar,
                         check=True, capture_output=True).stdout
    ozet = subprocess.run(["openssl", "dgst", "-sha256", "-binary"], input=der, check=True,
                          capture_output=True).stdout
    return base64.b64encode(ozet).decode()


# ---------------------------------------------------------------------------------------------
# Statistics and the table

def ozet(degerler):
    d = [v for v in degerler if v is not None]
    if not d:
        return None
    return {"medyan": statistics.median(d), "en_az": min(d), "en_cok": max(d), "n": len(d)}


def yuzdelik(degerler, p):
    d = sorted(degerler)
    if not d:
        return None
    k = (len(d) - 1) * p / 100
    alt = int(k)
    ust = min(alt + 1, len(d) - 1)
    return d[alt] + (d[ust] - d[alt]) * (k - alt)


def bicim(o, olcek=1.0, basamak=0):
    if not o:
        return "–"
    f = f"{{:.{basamak}f}}"
    return f"{f.format(o['medyan'] / olcek)} ({f.format(o['en_az'] / olcek)}–{f.format(o['en_cok'] / olcek)})"


SUTUNLAR = [
    # key, title, scale, decimals
    ("ilk_boya_ms", "first paint ms", 1, 0),
    ("panel_boyandi_ms", "panel painted ms", 1, 0),
    ("pss", "PSS MB", 1 << 20, 0),
    ("rss", "RSS MB", 1 << 20, 0),
    ("uss", "USS MB", 1 << 20, 0),
    ("cpu_ms", "idle CPU ms", 1, 0),
    ("uyanma", "idle wake-ups", 1, 0),
    ("surecler", "processes", 1, 0),
    ("yuklerken_surecler", "processes seen while loading", 1, 0),
]


def tablo(turlar, adlar):
    satirlar = []
    bosta = next((r.get("bosta_s") for t in turlar for r in t.values()
                  if isinstance(r, dict) and r.get("bosta_s")), 0)
    basliklar = ["candidate"] + [s[1] for s in SUTUNLAR]
    satirlar.append("| " + " | ".join(basliklar) + " |")
    satirlar.append("|" + "---|" * len(basliklar))
    for ad in adlar:
        hucreler = [ad]
        for anahtar, _, olcek, basamak in SUTUNLAR:
            hucreler.append(bicim(ozet([t[ad].get(anahtar) for t in turlar if ad in t]), olcek, basamak))
        satirlar.append("| " + " | ".join(hucreler) + " |")
    oranlar = ["ilk_boya_ms", "panel_boyandi_ms", "pss", "rss", "uss", "cpu_ms", "uyanma"]
    for taban in [ad for ad in adlar if ad.startswith("floor")]:
        satirlar.append("")
        satirlar.append(f"Ratio to {taban} in the same run, median (min–max):")
        satirlar.append("")
        satirlar.append("| candidate | " + " | ".join(s[1] for s in SUTUNLAR if s[0] in oranlar) + " |")
        satirlar.append("|---|" + "---|" * len(oranlar))
        for ad in adlar:
            if ad == taban:
                continue
            hucreler = [ad]
            for anahtar in oranlar:
                o = []
                for t in turlar:
                    if ad in t and taban in t and t[ad].get(anahtar) is not None and t[taban].get(anahtar):
                        o.append(t[ad][anahtar] / t[taban][anahtar])
                hucreler.append(bicim(ozet(o), 1, 2))
            satirlar.append("| " + " | ".join(hucreler) + " |")
    satirlar.append("")
    yuk = " → ".join(t["_yuk"] for t in (turlar[0], turlar[-1]) if "_yuk" in t) if turlar else ""
    satirlar.append(f"{len(turlar)} interleaved runs; idle figures over {bosta:g} s; load average "
                    f"of the machine (1 min) at the first and last run: {yuk}.")
    return "\n".join(satirlar)


# ---------------------------------------------------------------------------------------------
# The client's own paths

def kopru_olc(olcer, tekrar, smoke):
    """Bridge round trips measured by a panel page in the real client."""
    with open(os.path.join(BURASI, "sayfa", "kopru_olcum.js"), encoding="utf-8") as f:
        betik = f.read()
    sira = 1000 if not smoke else 50
    ayni_anda = 200 if not smoke else 20
    html = ("<!doctype html><html lang=\"tr\"><head><meta charset=\"utf-8\"><title>Köprü ölçümü"
            "</title></head><body><h1>Köprü ölçümü</h1>"
            f"<script>const SIRALI = {sira}, AYNI_ANDA = {ayni_anda};</script></body></html>")
    olcer.panel.kok_sayfasini_ayarla(betik_ekle(html, betik))
    sonuclar = {"sirali": [], "ayni_anda": [], "ayni_anda_toplam": [], "hatalar": [],
                "ayni_anda_sayisi": ayni_anda}
    try:
        for _ in range(tekrar):
            ev, env = olcer.calisma_ortami("kopru")
            yonetici = surecler.SurecYoneticisi(ev)
            sonra = olcer.panel.kayit_uzunlugu()
            surec = yonetici.baslat("client", [olcer.a.istemci], env)
            try:
                r = bekle(lambda: next((x for x in olcer.panel.raporlar(sonra)
                                        if x.get("tur") == "olcum-kopru"), None)
                          or (not surec.calisiyor() and "bitti"), 120, "köprü ölçümünün raporu")
                if r == "bitti":
                    raise RuntimeError("istemci erken çıktı: " + surec.stderr()[-2000:])
                if r.get("hata"):
                    sonuclar["hatalar"].append(r["hata"])
                else:
                    sonuclar["sirali"] += r["sirali"]
                    sonuclar["ayni_anda"] += r["ayni_anda"]
                    sonuclar["ayni_anda_toplam"].append(r["ayni_anda_toplam"])
                    sonuclar.setdefault("sirali_ortalama", []).append(r["sirali_toplam"] / len(r["sirali"]))
            finally:
                olcer.bitir(yonetici, surec, lambda: agac([surec.pid]), None)
    finally:
        olcer.panel.kok_sayfasini_ayarla(olcer.olculu_kok)
    return sonuclar


def ctrl_n_olc(olcer, pencere_sayisi):
    """Ctrl+N in the main window -> the new window's panel page reports itself painted."""
    aday = {"argv": [olcer.a.istemci], "renkler": [BASLANGIC_RENGI, PANEL_RENGI]}
    sonuc, (surec, kokler) = olcer.calistir("client-ctrl-n", aday, 0)
    yonetici, _ = sonuc["_yonetici"]
    olcumler = []
    try:
        ana = bekle(lambda: next((p for p in olcer.ekran.pencereler(surec.pid) if p.rol == "main"), None),
                    20, "ana pencere")
        tek_pss = bellek(kokler())[0]
        for _ in range(pencere_sayisi):
            # Keys go where the input focus is (XTEST), as a keyboard's would.
            olcer.ekran.calistir("xdotool", "windowactivate", "--sync", str(ana.kimlik), kontrol=False)
            time.sleep(0.3)
            sonra = olcer.panel.kayit_uzunlugu()
            t0 = time.time_ns()
            olcer.ekran.calistir("xdotool", "key", "--clearmodifiers", "ctrl+n")
            r = bekle(lambda: next((x for x in olcer.panel.raporlar(sonra) if x.get("olay") == "boyandi"),
                                   None), 30, "yeni pencerenin raporu")
            olcumler.append({"boyandi_ms": (r["zaman"] * 1e6 - t0) / 1e6,
                             "gezinme_ms": (r["baslangic"] * 1e6 - t0) / 1e6})
        time.sleep(2)
        son_pss = bellek(kokler())[0]
    finally:
        olcer.bitir(yonetici, surec, kokler, None)
    return {"olcumler": olcumler,
            "pencere_basina_pss": (son_pss - tek_pss) / max(1, pencere_sayisi)}


def mikro_olc(a, smoke):
    argv = [a.mikro, "--benchmark_format=json"]
    if smoke:
        argv.append("--benchmark_min_time=0.01")
    r = subprocess.run(argv, capture_output=True, text=True, timeout=600)
    if r.returncode != 0:
        raise RuntimeError("mikro ölçümler başarısız: " + r.stderr[-2000:])
    return json.loads(r.stdout)


# ---------------------------------------------------------------------------------------------

def record_oku(yol):
    with open(yol, encoding="utf-8") as f:
        kayit = json.load(f)
    klasor = os.path.dirname(os.path.abspath(yol))
    from urllib.parse import urlsplit
    panel = urlsplit(kayit["panelOrigin"])
    guncelleme = urlsplit(kayit["update"]["endpoint"])
    sertifika = os.path.join(klasor, kayit["testCertificate"])
    return {
        "port": panel.port or 443,
        "guncelleme_portu": guncelleme.port if guncelleme.hostname == "localhost" else None,
        "sertifika": sertifika,
        "anahtar": os.path.splitext(sertifika)[0] + ".key",
    }


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--istemci", required=True)
    ap.add_argument("--taban", required=True)
    ap.add_argument("--boya", required=True)
    ap.add_argument("--mikro")
    ap.add_argument("--kayit", required=True, help="the configuration record the client was built with")
    ap.add_argument("--cikti", required=True, help="folder for results and logs")
    ap.add_argument("--tur", type=int, default=7, help="interleaved runs (plus one warm-up)")
    ap.add_argument("--bosta", type=float, default=30, help="idle span in seconds")
    ap.add_argument("--smoke", action="store_true")
    ap.add_argument("--adaylar", help="comma-separated subset: client,floor,chromium,cog")
    ap.add_argument("--taban-argumani", action="append", default=[],
                    help="extra argument for the floor (to weigh one web-view setting)")
    ap.add_argument("--cesit", action="append", default=[],
                    help="NAME:ARG,ARG… a further floor candidate 'floor-NAME' with those arguments, "
                         "e.g. asla:--hizlandirma,asla")
    ap.add_argument("--istemci-cesidi", action="append", default=[],
                    help="NAME:PATH a further client build 'client-NAME' (built with the same record)")
    a = ap.parse_args()
    if a.smoke:
        a.tur, a.bosta = 1, 2

    # Paths go into the candidates' environment (XDG_RUNTIME_DIR must be absolute).
    a.cikti = os.path.abspath(a.cikti)
    for alan in ("istemci", "taban", "boya", "mikro", "kayit"):
        if getattr(a, alan):
            setattr(a, alan, os.path.abspath(getattr(a, alan)))
    os.makedirs(a.cikti, exist_ok=True)
    gunluk = tempfile.mkdtemp(prefix="calisma-", dir=a.cikti)
    kayit = record_oku(a.kayit)
    olcer = Olcer(a, kayit, gunluk)
    basari = False
    try:
        adaylar = olcer.adaylar()
        if a.adaylar:
            adaylar = {k: v for k, v in adaylar.items() if k in a.adaylar.split(",")}
        if a.taban_argumani and "floor" in adaylar:
            adaylar["floor"]["argv"] = adaylar["floor"]["argv"][:-1] + a.taban_argumani + [olcer.url]
        for cesit in a.istemci_cesidi:
            ad, _, yol = cesit.partition(":")
            adaylar["client-" + ad] = dict(adaylar["client"], argv=[os.path.abspath(yol)])
        for cesit in a.cesit:
            ad, _, argumanlar = cesit.partition(":")
            taban = olcer.adaylar()["floor"]
            adaylar["floor-" + ad] = dict(taban, argv=taban["argv"][:-1] + argumanlar.split(",") + [olcer.url])
        olcer.panel.kok_sayfasini_ayarla(olcer.olculu_kok)

        turlar = []
        toplam = a.tur if a.smoke else a.tur + 1
        for tur in range(toplam):
            sonuclar = {}
            with open("/proc/loadavg") as f:
                yuk = f.read().split()[0]
            for ad, aday in adaylar.items():
                sonuc, (surec, kokler) = olcer.calistir(ad, aday, a.bosta)
                yonetici, weston = sonuc.pop("_yonetici")
                olcer.bitir(yonetici, surec, kokler, weston)
                sonuclar[ad] = sonuc
                print(f"  run {tur}{' (warm-up)' if tur == 0 and not a.smoke else ''} {ad}: "
                      f"first paint {sonuc.get('ilk_boya_ms') or 0:.0f} ms, panel painted "
                      f"{sonuc['panel_boyandi_ms']:.0f} ms, PSS {sonuc['pss'] / 2**20:.0f} MB, "
                      f"{sonuc['surecler']} processes", flush=True)
            if a.smoke or tur > 0:
                sonuclar["_yuk"] = yuk
                turlar.append(sonuclar)

        rapor = {"turlar": turlar, "adaylar": list(adaylar)}
        metin = ["## Side by side", "", tablo(turlar, list(adaylar)), ""]

        if "client" in adaylar:
            kopru = _hatasiz(lambda: kopru_olc(olcer, 1 if a.smoke else 3, a.smoke),
                             {"sirali": [], "ayni_anda": [], "ayni_anda_toplam": [], "hatalar": []})
            ctrl_n = _hatasiz(lambda: ctrl_n_olc(olcer, 1 if a.smoke else 7), {"olcumler": []})
            rapor["kopru"], rapor["ctrl_n"] = kopru, ctrl_n
            metin += ["## The client's own paths", ""]
            metin += _yollar_tablosu(kopru, ctrl_n)
        if a.mikro:
            mikro = _hatasiz(lambda: mikro_olc(a, a.smoke), {})
            rapor["mikro"] = mikro
            metin += _mikro_tablosu(mikro)
        eksikler = [ad for ad, r in (("bridge", rapor.get("kopru")), ("Ctrl+N", rapor.get("ctrl_n")),
                                     ("micro", rapor.get("mikro")))
                    if isinstance(r, dict) and (r.get("olculemedi") or r.get("hatalar"))]
        cikti_metni = "\n".join(metin)
        print()
        print(cikti_metni)
        with open(os.path.join(a.cikti, "sonuc.json"), "w", encoding="utf-8") as f:
            json.dump(rapor, f, indent=1, ensure_ascii=False, default=str)
        with open(os.path.join(a.cikti, "sonuc.md"), "w", encoding="utf-8") as f:
            f.write(cikti_metni + "\n")
        basari = True
        if a.smoke and eksikler:
            print(f"bench smoke: not measured: {', '.join(eksikler)}", file=sys.stderr)
            return 1
    finally:
        olcer.kapat()
        if basari and not os.environ.get("MORVELLAN_BENCH_KEEP"):
            shutil.rmtree(gunluk, ignore_errors=True)
    return 0


def _hatasiz(is_, bos):
    """A path that can't be measured (a piece of the client missing or broken) is reported in
    the table instead of ending the whole run."""
    try:
        return is_()
    except Exception as hata:  # noqa: BLE001
        print(f"  not measured: {hata}", flush=True)
        return dict(bos, olculemedi=str(hata))


def _yollar_tablosu(kopru, ctrl_n):
    s = ["| path | median | p99 | min–max | n |", "|---|---|---|---|---|"]
    ayni = kopru.get("ayni_anda_sayisi", 200)
    for ad, anahtar in (("bridge call, sequential (ms)", "sirali"), (f"bridge call, {ayni} at once (ms)", "ayni_anda")):
        d = kopru[anahtar]
        if d:
            s.append(f"| {ad} | {statistics.median(d):.3f} | {yuzdelik(d, 99):.3f} | "
                     f"{min(d):.3f}–{max(d):.3f} | {len(d)} |")
    if kopru.get("sirali_ortalama"):
        d = kopru["sirali_ortalama"]
        s.append(f"| bridge call, sequential, mean of a run (ms) | {statistics.median(d):.3f} | – | "
                 f"{min(d):.3f}–{max(d):.3f} | {len(d)} |")
    if kopru["ayni_anda_toplam"]:
        d = kopru["ayni_anda_toplam"]
        s.append(f"| {ayni} at once, all settled (ms) | {statistics.median(d):.1f} | – | {min(d):.1f}–{max(d):.1f} | {len(d)} |")
    if kopru["hatalar"]:
        s.append(f"| bridge errors | {kopru['hatalar'][0]} | | | {len(kopru['hatalar'])} |")
    if ctrl_n.get("olculemedi"):
        s.append(f"| Ctrl+N | not measured: {ctrl_n['olculemedi']} | | | |")
    if kopru.get("olculemedi"):
        s.append(f"| bridge | not measured: {kopru['olculemedi']} | | | |")
    d = [o["boyandi_ms"] for o in ctrl_n["olcumler"]]
    if d:
        s.append(f"| Ctrl+N -> new window painted (ms) | {statistics.median(d):.0f} | – | "
                 f"{min(d):.0f}–{max(d):.0f} | {len(d)} |")
        g = [o["gezinme_ms"] for o in ctrl_n["olcumler"]]
        s.append(f"| Ctrl+N -> its page starts loading (ms) | {statistics.median(g):.0f} | – | "
                 f"{min(g):.0f}–{max(g):.0f} | {len(g)} |")
        s.append(f"| PSS per further window (MB) | {ctrl_n['pencere_basina_pss'] / 2**20:.0f} | | | |")
    s.append("")
    s.append("The web engine rounds performance.now() to whole milliseconds, so single bridge calls "
             "read 0 or 1 ms; the mean of a run (total time / calls) is the precise figure.")
    s.append("")
    return s


def _mikro_tablosu(mikro):
    s = ["| micro benchmark | time per iteration | iterations |", "|---|---|---|"]
    if mikro.get("olculemedi"):
        s.append(f"| all | not measured: {mikro['olculemedi']} | |")
    for b in mikro.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration":
            continue
        birim = b.get("time_unit", "ns")
        ek = ""
        if "items_per_second" in b and b["items_per_second"]:
            ek = f" ({1e9 / b['items_per_second']:.0f} ns per item)"
        s.append(f"| {b['name']} | {b['real_time']:.0f} {birim}{ek} | {b['iterations']} |")
    s.append("")
    return s


if __name__ == "__main__":
    sys.exit(main())
