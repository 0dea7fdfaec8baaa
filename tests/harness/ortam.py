"""The private desktop of one GUI test, and the client running on it.

Each `Ortam` has its own network namespace (loopback, and a default route that can be taken
away), X display with openbox, session bus without service files, HOME and XDG folders, URL-open
and notification recorders and panel server. `kapat` stops every process it started, by id,
whatever happened in the test.
"""

import atexit
import json
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import urllib.parse

from .ag import AgAlani, AgAlaniYok
from .bekle import ZamanAsimi, bekle, sure
from .panel import KAYNAK, Panel
from .surecler import SurecYoneticisi
from .x11 import Ekran

BURASI = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"
URL_SEMALARI = ("http", "https", "mailto", "tel", "sms")
ATSPI_BASLATICI = "/usr/libexec/at-spi-bus-launcher"


def kayit_yolu():
    """The record the client under test was built with (ctest passes it)."""
    return os.environ.get("MORVELLAN_KAYIT") or os.path.join(KAYNAK, "build", "records", "test", "test.json")


def istemci_yolu():
    return os.environ.get("MORVELLAN_ISTEMCI") or os.path.join(KAYNAK, "build", "test", "src", "morvellan")


def test_kaydi():
    """The test record, plus the paths of its certificate, TLS key and update signing key."""
    yol = kayit_yolu()
    if not os.path.exists(yol):
        raise unittest.SkipTest(f"test kaydı yok: {yol} (scripts/make-records.sh test)")
    with open(yol, encoding="utf-8") as f:
        kayit = json.load(f)
    if "testCertificate" not in kayit:
        raise unittest.SkipTest(f"{yol} bir test kaydı değil (testCertificate yok)")
    klasor = os.path.dirname(os.path.abspath(yol))
    kayit["_klasor"] = klasor
    kayit["_sertifika"] = os.path.join(klasor, kayit["testCertificate"])
    kayit["_anahtar"] = os.path.join(klasor, "panel.key")
    kayit["_imza_anahtari"] = os.path.join(klasor, "guncelleme.key")
    kayit["_imza_acik_anahtari"] = os.path.join(klasor, "guncelleme.pub")
    return kayit


def _satir_oku(surec, saniye, ne):
    """First line a starting tool prints on its stdout pipe (its "ready" line)."""
    son = time.monotonic() + sure(saniye)
    veri = b""
    fd = surec.popen.stdout.fileno()
    while not veri.endswith(b"\n"):
        kalan = son - time.monotonic()
        if kalan <= 0:
            raise ZamanAsimi(f"{ne} hazır olmadı")
        hazir, _, _ = select.select([fd], [], [], kalan)
        if hazir:
            parca = os.read(fd, 4096)
            if not parca:
                raise RuntimeError(f"{ne} başlamadı: {surec.stderr().strip()}")
            veri += parca
    surec.popen.stdout.close()
    return veri.decode().strip()


# Environments not yet closed: stopped at interpreter exit (Ctrl+C ends unittest without its
# clean-ups) and on SIGTERM/SIGHUP, so an interrupted run leaves no Xvfb, bus or client behind.
_ACIK_ORTAMLAR = []


def _hepsini_kapat():
    while _ACIK_ORTAMLAR:
        try:
            _ACIK_ORTAMLAR[-1].kapat(basarisiz=True)
        except Exception:
            _ACIK_ORTAMLAR.pop()


def _sinyalde_kapat(sinyal, _cerceve):
    _hepsini_kapat()
    os._exit(128 + sinyal)


atexit.register(_hepsini_kapat)
for _sinyal in (signal.SIGTERM, signal.SIGHUP):
    if signal.getsignal(_sinyal) == signal.SIG_DFL:
        signal.signal(_sinyal, _sinyalde_kapat)


class Istemci:
    """One launch of the client."""

    def __init__(self, ortam, surec):
        self.ortam = ortam
        self.surec = surec
        self.pid = surec.pid

    def calisiyor(self):
        return self.surec.calisiyor()

    @property
    def donus_kodu(self):
        """Exit status as Popen reports it: negative for a signal (-6 for SIGABRT)."""
        return self.surec.donus_kodu

    def bitmesini_bekle(self, saniye=20):
        bekle(lambda: not self.surec.calisiyor(), saniye, f"istemci {self.pid} bitsin")
        return self.surec.donus_kodu

    def sinyal(self, sinyal):
        """A signal to the client's own process (not its web processes)."""
        self.surec.sinyal(sinyal)

    def stdout(self):
        return self.surec.stdout()

    def stderr(self):
        return self.surec.stderr()

    def pencereler(self):
        return self.ortam.ekran.pencereler(pid=self.pid)

    def pencere(self, rol):
        return next((p for p in self.pencereler() if p.rol == rol), None)

    def pencere_bekle(self, rol="main", kosul=None, saniye=30):
        """Waits until the client has a window labelled `rol` (WM_WINDOW_ROLE) for which `kosul`
        holds (default: it is on screen) and returns its PencereBilgisi."""
        kosul = kosul or (lambda p: p.haritali)

        def bul():
            if not self.calisiyor():
                raise AssertionError(
                    f"istemci bitti ({self.donus_kodu}) '{rol}' penceresini beklerken; "
                    f"stderr: {self.stderr()[-2000:]}")
            p = self.pencere(rol)
            return p if p is not None and kosul(p) else None
        return bekle(bul, saniye, f"'{rol}' penceresi")

    def pencere_yok_bekle(self, rol, saniye=20):
        bekle(lambda: self.pencere(rol) is None, saniye, f"'{rol}' penceresi kapansın")

    def durdur(self):
        return self.surec.durdur()


class Ortam:
    def __init__(self, ad="test", erisilebilirlik=False, ag_alani=True, cevrimici=True,
                 panel=True, cikti_klasoru=None):
        self.ad = re.sub(r"[^A-Za-z0-9_.-]+", "_", ad)
        self.kayit = test_kaydi()
        self.erisilebilirlik = erisilebilirlik
        self.gecici = tempfile.mkdtemp(prefix="morvellan-test-")
        os.chmod(self.gecici, 0o700)
        self.cikti_klasoru = cikti_klasoru or os.environ.get("MORVELLAN_TEST_CIKTI")
        gunluk = os.path.join(self.gecici, "gunluk")
        os.makedirs(gunluk)
        self.surecler = SurecYoneticisi(gunluk)
        self.ag = None
        self.ekran = None
        self.panel = None
        self.istemciler = []
        self._kapali = False
        _ACIK_ORTAMLAR.append(self)
        try:
            self._kur(ag_alani, cevrimici, panel)
        except BaseException:
            self.kapat(basarisiz=True)
            raise

    # -- setting up ----------------------------------------------------------------------------

    def _kur(self, ag_alani, cevrimici, panel):
        if ag_alani:
            try:
                self.ag = AgAlani(cevrimici)
            except AgAlaniYok as hata:
                if not cevrimici:
                    raise unittest.SkipTest(str(hata))
                self.ag = None
        self._klasorler()
        self._oturum_veri_yolu()
        self.ekran = Ekran(self.surecler, self.temel_env, self.gecici)
        self.temel_env["DISPLAY"] = self.ekran.ad
        if self.erisilebilirlik:
            self._erisilebilirlik_baslat()
        self._bildirim_kaydedici()
        self._url_kaydedici()
        if panel:
            adresler = ["::"] if self.ag is not None else ["127.0.0.1", "::1"]
            self.panel = Panel(self.surecler, self.temel_env, self.gecici, self.kayit, adresler)

    def _klasorler(self):
        g = self.gecici
        self.ev = os.path.join(g, "ev")
        self.xdg_config = os.path.join(self.ev, ".config")
        self.xdg_data = os.path.join(self.ev, ".local", "share")
        self.xdg_cache = os.path.join(self.ev, ".cache")
        self.xdg_state = os.path.join(self.ev, ".local", "state")
        self.xdg_runtime = os.path.join(g, "calisma")
        # A Turkish folder name, as on a Turkish desktop: paths are not ASCII.
        self.indirilenler = os.path.join(self.ev, "İndirilenler")
        for k in (self.xdg_config, self.xdg_data, self.xdg_cache, self.xdg_state,
                  self.xdg_runtime, self.indirilenler):
            os.makedirs(k, exist_ok=True)
        os.chmod(self.xdg_runtime, 0o700)
        with open(os.path.join(self.xdg_config, "user-dirs.dirs"), "w", encoding="utf-8") as f:
            f.write('XDG_DOWNLOAD_DIR="$HOME/İndirilenler"\n')
        self.temel_env = {
            "PATH": "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
            "HOME": self.ev,
            "USER": os.environ.get("USER", "root"),
            "LOGNAME": os.environ.get("LOGNAME", os.environ.get("USER", "root")),
            "LANG": "C.UTF-8",
            "XDG_CONFIG_HOME": self.xdg_config,
            "XDG_DATA_HOME": self.xdg_data,
            "XDG_CACHE_HOME": self.xdg_cache,
            "XDG_STATE_HOME": self.xdg_state,
            "XDG_RUNTIME_DIR": self.xdg_runtime,
            # Without /usr/share (GSettings schemas) WebKit's network process aborts.
            "XDG_DATA_DIRS": "/usr/local/share:/usr/share",
            "XDG_CONFIG_DIRS": "/etc/xdg",
            "PYTHONDONTWRITEBYTECODE": "1",
        }

    def _oturum_veri_yolu(self):
        bus = os.path.join(self.xdg_runtime, "bus")
        s = self.surecler.baslat(
            "dbus",
            ["/usr/bin/dbus-daemon", "--config-file", os.path.join(BURASI, "dbus-oturum.conf"),
             "--address", f"unix:path={bus}", "--nofork", "--nopidfile", "--print-address=1"],
            self.temel_env, stdout=subprocess.PIPE)
        adres = _satir_oku(s, 20, "dbus-daemon")
        self.temel_env["DBUS_SESSION_BUS_ADDRESS"] = adres
        self.oturum_veri_yolu = adres

    def _erisilebilirlik_baslat(self):
        # Our bus activates nothing, so the accessibility bus is started here; GTK programs on
        # this bus then find it and export their widgets.
        self.surecler.baslat("at-spi", [ATSPI_BASLATICI, "--launch-immediately", "--a11y=1"],
                             self.temel_env)

        def hazir():
            r = subprocess.run(
                ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                 "org.a11y.Bus.GetAddress"], env=self.temel_env, capture_output=True, text=True,
                timeout=30)
            return r.returncode == 0 and "string" in r.stdout
        bekle(hazir, 20, "erişilebilirlik veri yolu")

    def _bildirim_kaydedici(self):
        self.bildirim_dosyasi = os.path.join(self.gecici, "bildirimler.jsonl")
        s = self.surecler.baslat(
            "bildirimler", [PYTHON, os.path.join(BURASI, "bildirim_kaydedici.py"),
                            self.bildirim_dosyasi],
            dict(self.temel_env, NO_AT_BRIDGE="1"), stdout=subprocess.PIPE)
        _satir_oku(s, 20, "bildirim kaydedici")

    def _url_kaydedici(self):
        self.acilanlar_dosyasi = os.path.join(self.gecici, "acilan-adresler.txt")
        uygulamalar = os.path.join(self.xdg_data, "applications")
        os.makedirs(uygulamalar, exist_ok=True)
        masaustu = "morvellan-url-kaydedici.desktop"
        with open(os.path.join(uygulamalar, masaustu), "w", encoding="utf-8") as f:
            f.write("[Desktop Entry]\nType=Application\nName=URL kaydedici\nNoDisplay=true\n"
                    f"Exec=/bin/sh {os.path.join(BURASI, 'url_kaydedici.sh')} "
                    f"{self.acilanlar_dosyasi} %u\n"
                    "MimeType=" + "".join(f"x-scheme-handler/{s};" for s in URL_SEMALARI) + "\n")
        # GIO needs the defaults spelled out: there is no mimeinfo.cache in the private folder.
        with open(os.path.join(self.xdg_config, "mimeapps.list"), "w", encoding="utf-8") as f:
            f.write("[Default Applications]\n")
            for s in URL_SEMALARI:
                f.write(f"x-scheme-handler/{s}={masaustu}\n")

    # -- the client ----------------------------------------------------------------------------

    def istemci_env(self, ek=None, eksik=()):
        env = dict(self.temel_env)
        env["GDK_BACKEND"] = "x11"
        # Settings come from the schemas' defaults, not from whatever this machine has.
        env["GSETTINGS_BACKEND"] = "memory"
        if not self.erisilebilirlik:
            # A bus without the accessibility service makes GTK warn on stderr.
            env["NO_AT_BRIDGE"] = "1"
        env.update(ek or {})
        for ad in eksik:
            env.pop(ad, None)
        return env

    def istemci_baslat(self, argumanlar=(), env_ek=None, env_eksik=(), yol=None):
        """Starts the client with the test environment; `env_eksik` names variables to leave
        out (e.g. "DISPLAY"), `env_ek` adds or replaces some."""
        yol = yol or istemci_yolu()
        if not os.access(yol, os.X_OK):
            raise unittest.SkipTest(f"istemci yok: {yol}")
        surec = self.surecler.baslat("istemci", [yol, *argumanlar],
                                     self.istemci_env(env_ek, env_eksik), cwd=self.ev)
        istemci = Istemci(self, surec)
        self.istemciler.append(istemci)
        return istemci

    # -- what reached the desktop --------------------------------------------------------------

    def acilan_adresler(self):
        """Addresses handed to the default handler, in order."""
        try:
            with open(self.acilanlar_dosyasi, encoding="utf-8") as f:
                return [s.rstrip("\n") for s in f]
        except FileNotFoundError:
            return []

    def adres_acilmasini_bekle(self, adres, saniye=20):
        bekle(lambda: adres in self.acilan_adresler(), saniye, f"{adres} sisteme verilsin")

    def bildirimler(self):
        """Notify calls seen by the recorder: dicts with ozet, govde, uygulama, ipuclari…"""
        try:
            with open(self.bildirim_dosyasi, encoding="utf-8") as f:
                return [k for k in map(json.loads, f) if "ozet" in k]
        except FileNotFoundError:
            return []

    def bildirim_bekle(self, kosul=lambda b: True, saniye=20):
        return bekle(lambda: next((b for b in self.bildirimler() if kosul(b)), None), saniye,
                     "bildirim")

    def indirilen_dosyalar(self):
        return sorted(os.listdir(self.indirilenler))

    def cevrimici(self, acik):
        """Adds or removes the default route of the test's network (the panel stays reachable)."""
        if self.ag is None:
            raise unittest.SkipTest("ağ alanı yok")
        self.ag.cevrimici(acik)

    # -- acting like a user --------------------------------------------------------------------

    def klavye_duzeni(self, duzen, cesit=None):
        self.ekran.klavye_duzeni(duzen, cesit)

    def tus(self, *tuslar, pencere=None):
        self.ekran.tus(*tuslar, pencere=None if pencere is None else _kimlik(pencere))

    def ogeye_tikla(self, pencere, oge, sayfa=None, saniye=30):
        """Clicks, with the pointer, the element with id `oge` of the page `sayfa` (path and
        query, e.g. "/baglantilar"; None: the newest page that has such an element) shown in
        `pencere`. Needs `self.panel.yerlesim_bildirsin()` before that page loaded."""
        def uyar(adres):
            if sayfa is None:
                return True
            parca = urllib.parse.urlsplit(adres)
            return parca.path + ("?" + parca.query if parca.query else "") == sayfa
        yerlesim = bekle(
            lambda: next((s for s in reversed(self._yerlesimler())
                          if uyar(s["adres"]) and oge in s["ogeler"]), None),
            saniye, f"'{oge}' ögesinin yeri")
        bilgi = self.ekran.pencere_bilgisi(_kimlik(pencere))
        sol, ust, g, y = yerlesim["ogeler"][oge]
        oran = yerlesim.get("oran") or 1
        # The web view fills the window below the menu bar.
        web_ust = bilgi.yukseklik - yerlesim["yukseklik"] * oran
        self.ekran.tikla(bilgi.kimlik, (sol + g / 2) * oran, web_ust + (ust + y / 2) * oran)

    def sayfa_boyutunu_bekle(self, genislik, yukseklik=None, saniye=20):
        """Waits until a page reports this viewport size (needs yerlesim_bildirsin): proof that
        the client has taken a resize, not only the X server."""
        def uyar(s):
            return s["genislik"] == genislik and (yukseklik is None or s["yukseklik"] == yukseklik)
        return bekle(lambda: next((s for s in self._yerlesimler() if uyar(s)), None),
                     saniye, f"sayfa {genislik}x{yukseklik} boyutunu görsün")

    def _yerlesimler(self):
        """Layout reports of loads and of resizes, oldest first."""
        return [s for s in self.panel.sonuclar()
                if isinstance(s, dict) and s.get("tur") in ("yerlesim", "yerlesim-degisti")]

    # -- accessibility -------------------------------------------------------------------------

    def atspi(self, komut, pid, **secenekler):
        if not self.erisilebilirlik:
            raise RuntimeError("bu ortam erişilebilirlik veri yolu olmadan kuruldu")
        argv = [PYTHON, os.path.join(BURASI, "atspi_araci.py"), komut, "--pid", str(pid)]
        for ad, deger in secenekler.items():
            if deger is True:
                argv.append("--" + ad.replace("_", "-"))
            elif deger is not None and deger is not False:
                argv += ["--" + ad.replace("_", "-"), str(deger)]
        r = subprocess.run(argv, env=self.istemci_env({"NO_AT_BRIDGE": "1"}), capture_output=True,
                           text=True, timeout=sure(60))
        try:
            return json.loads(r.stdout)
        except ValueError:
            raise RuntimeError(f"atspi_araci: {r.returncode} {r.stderr.strip()[-2000:]}")

    def erisilebilir_bul(self, istemci, **secenekler):
        """Accessible objects of the client: rol, ad, ad_iceren, icinde, web."""
        return self.atspi("bul", istemci.pid, **secenekler) or []

    def erisilebilir_bekle(self, istemci, saniye=20, **secenekler):
        return bekle(lambda: self.erisilebilir_bul(istemci, **secenekler), saniye,
                     f"erişilebilir öge {secenekler}")

    def erisilebilir_eylem(self, istemci, eylem=None, saniye=20, **secenekler):
        """Does the first (or given) action of the first matching object, e.g. presses a dialog
        button: erisilebilir_eylem(istemci, rol="push button", ad="Güncelle")."""
        def dene():
            sonuc = self.atspi("eylem", istemci.pid, eylem=eylem, **secenekler)
            return sonuc if sonuc and sonuc.get("tamam") else None
        return bekle(dene, saniye, f"erişilebilir eylem {secenekler}")

    def menu_ogesini_sec(self, istemci, *yol, saniye=20):
        """Chooses a menu item by its labels: menu_ogesini_sec(c, "Dosya", "Yeni Pencere")."""
        *ust, son = yol
        return self.erisilebilir_eylem(istemci, rol="menu item", ad=son,
                                       icinde=ust[-1] if ust else None, saniye=saniye)

    # -- evidence ------------------------------------------------------------------------------

    def ekran_goruntusu(self, ad="ekran"):
        klasor = self._cikti() or self.gecici
        return self.ekran.ekran_goruntusu(os.path.join(klasor, f"{ad}.png"))

    def _cikti(self):
        if not self.cikti_klasoru:
            return None
        klasor = os.path.join(self.cikti_klasoru, self.ad)
        os.makedirs(klasor, exist_ok=True)
        return klasor

    def _kanit_topla(self):
        klasor = self._cikti()
        if klasor is None:
            return
        try:
            if self.ekran is not None and self.ekran.xvfb.calisiyor():
                self.ekran.ekran_goruntusu(os.path.join(klasor, "son-ekran.png"))
        except Exception:
            pass
        try:
            if self.panel is not None:
                with open(os.path.join(klasor, "panel-kaydi.json"), "w", encoding="utf-8") as f:
                    json.dump(self.panel.kayit(), f, ensure_ascii=False, indent=1)
        except Exception:
            pass

    def _gunlukleri_kopyala(self):
        klasor = self._cikti()
        if klasor is None:
            return
        for kaynak in (os.path.join(self.gecici, "gunluk"), self.bildirim_dosyasi_varsa(),
                       self.acilanlar_dosyasi_varsa()):
            if kaynak and os.path.isdir(kaynak):
                shutil.copytree(kaynak, os.path.join(klasor, os.path.basename(kaynak)),
                                dirs_exist_ok=True)
            elif kaynak and os.path.exists(kaynak):
                shutil.copy(kaynak, klasor)

    def bildirim_dosyasi_varsa(self):
        return getattr(self, "bildirim_dosyasi", None)

    def acilanlar_dosyasi_varsa(self):
        return getattr(self, "acilanlar_dosyasi", None)

    # -- tearing down --------------------------------------------------------------------------

    def kapat(self, basarisiz=False):
        """Stops everything, leaves the network namespace, removes the private folders. Returns
        the names of processes that had to be swept up (strays)."""
        if self._kapali:
            return []
        self._kapali = True
        if self in _ACIK_ORTAMLAR:
            _ACIK_ORTAMLAR.remove(self)
        if basarisiz:
            self._kanit_topla()
        kalanlar = self.surecler.hepsini_durdur()
        if basarisiz:
            self._gunlukleri_kopyala()
        if self.ag is not None:
            self.ag.kapat()
            self.ag = None
        if not os.environ.get("MORVELLAN_TEST_KORU"):
            shutil.rmtree(self.gecici, ignore_errors=True)
        return kalanlar


def _kimlik(pencere):
    return pencere if isinstance(pencere, int) else pencere.kimlik


class OrtamTesti(unittest.TestCase):
    """Base of GUI tests: `self.ortam` is a fresh Ortam for every test method.

    Class attributes choose what the environment has:
      erisilebilirlik = True   start the accessibility bus (menus and dialogs over AT-SPI)
      cevrimici = False        start without a default route (offline)
    """

    erisilebilirlik = False
    cevrimici = True

    def setUp(self):
        self.ortam = Ortam(ad=self.id(), erisilebilirlik=self.erisilebilirlik,
                           cevrimici=self.cevrimici)
        self.addCleanup(self._ortami_kapat)

    def _basarisiz_mi(self):
        sonuc = getattr(getattr(self, "_outcome", None), "result", None)
        if sonuc is None:
            return False
        for test, _ in list(sonuc.failures) + list(sonuc.errors):
            if test is self or getattr(test, "test_case", None) is self:
                return True
        return False

    def _ortami_kapat(self):
        kalanlar = self.ortam.kapat(basarisiz=self._basarisiz_mi())
        # Helpers of the desktop (the accessibility registry) may outlive their bus by a moment;
        # a process of the client's that outlived it is a fault of the client.
        istemcinin = [k for k in kalanlar if "morvellan" in k.lower() or "webkit" in k.lower()]
        if istemcinin:
            raise AssertionError(f"test bitince istemcinin süreçleri hâlâ çalışıyordu: {istemcinin}")

    # Convenience for the common first step.
    def istemciyi_baslat(self, rol="main", **secenekler):
        """Starts the client and waits for its window `rol` to be on screen."""
        istemci = self.ortam.istemci_baslat(**secenekler)
        return istemci, istemci.pencere_bekle(rol)
