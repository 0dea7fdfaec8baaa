"""The test's X display: Xvfb with openbox, what X says about the client's windows (xprop,
xwininfo), keys and pointer through xdotool (XTEST), keyboard layouts, screenshots."""

import dataclasses
import os
import re
import subprocess

from .bekle import bekle

BURASI = os.path.dirname(os.path.abspath(__file__))
EKRAN_BOYUTU = (1920, 1080)


@dataclasses.dataclass
class PencereBilgisi:
    """One top-level client window as X and the window manager see it."""

    kimlik: int                     # X window id of the client window (not openbox's frame)
    pid: int | None                 # _NET_WM_PID
    rol: str | None                 # WM_WINDOW_ROLE: the client's window label
    baslik: str | None              # _NET_WM_NAME (UTF-8), else WM_NAME
    sinif: tuple                    # WM_CLASS (instance, class)
    x: int                          # client area, root coordinates
    y: int
    genislik: int
    yukseklik: int
    cerceve: tuple                  # _NET_FRAME_EXTENTS (left, right, top, bottom)
    haritali: bool                  # map state IsViewable
    wm_durumu: str | None           # WM_STATE: "Normal", "Iconic", "Withdrawn"
    net_durumu: tuple               # _NET_WM_STATE atoms
    en_az: tuple | None             # WM_NORMAL_HINTS minimum size
    en_cok: tuple | None            # WM_NORMAL_HINTS maximum size

    @property
    def simge_durumunda(self):
        return self.wm_durumu == "Iconic" or "_NET_WM_STATE_HIDDEN" in self.net_durumu

    @property
    def buyutulmus(self):
        return ("_NET_WM_STATE_MAXIMIZED_VERT" in self.net_durumu and
                "_NET_WM_STATE_MAXIMIZED_HORZ" in self.net_durumu)

    @property
    def tam_ekran(self):
        return "_NET_WM_STATE_FULLSCREEN" in self.net_durumu

    @property
    def cerceve_konumu(self):
        """Top-left corner of openbox's frame, where a window placement is measured from."""
        sol, _, ust, _ = self.cerceve or (0, 0, 0, 0)
        return (self.x - sol, self.y - ust)

    @property
    def boyut(self):
        return (self.genislik, self.yukseklik)


class Ekran:
    def __init__(self, surecler, env, gecici):
        self._surecler = surecler
        oku, yaz = os.pipe()
        try:
            self.xvfb = surecler.baslat(
                "xvfb",
                ["/usr/bin/Xvfb", "-displayfd", str(yaz), "-screen", "0",
                 f"{EKRAN_BOYUTU[0]}x{EKRAN_BOYUTU[1]}x24", "-nolisten", "tcp", "-noreset",
                 "-dpi", "96", "+extension", "RANDR"],
                env, pass_fds=(yaz,))
            os.close(yaz)
            yaz = None
            numara = b""
            # Xvfb writes the display number it chose once it accepts clients.
            while not numara.endswith(b"\n"):
                parca = os.read(oku, 16)
                if not parca:
                    raise RuntimeError("Xvfb başlamadı: " + self.xvfb.stderr())
                numara += parca
        finally:
            os.close(oku)
            if yaz is not None:
                os.close(yaz)
        self.ad = ":" + numara.decode().strip()
        self.env = dict(env, DISPLAY=self.ad)

        rc = os.path.join(gecici, "openbox-rc.xml")
        with open(os.path.join(BURASI, "openbox-rc.xml"), encoding="utf-8") as f:
            icerik = f.read()
        with open(rc, "w", encoding="utf-8") as f:
            f.write(icerik)
        self.openbox = surecler.baslat(
            "openbox", ["/usr/bin/openbox", "--sm-disable", "--config-file", rc], self.env)
        bekle(self._wm_hazir, 20, "openbox pencere yöneticisi")
        self.klavye_duzeni("us")

    # -- running tools -------------------------------------------------------------------------

    def calistir(self, *argv, kontrol=True):
        r = subprocess.run(list(argv), env=self.env, capture_output=True, text=True, timeout=60)
        if kontrol and r.returncode != 0:
            raise RuntimeError(f"{argv[0]} başarısız ({r.returncode}): {r.stderr.strip()}")
        return r.stdout

    def _wm_hazir(self):
        cikti = self.calistir("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", kontrol=False)
        return "window id" in cikti

    # -- windows -------------------------------------------------------------------------------

    def istemci_pencereleri(self):
        """Ids of the windows openbox manages (_NET_CLIENT_LIST), minimised ones included."""
        cikti = self.calistir("xprop", "-root", "_NET_CLIENT_LIST", kontrol=False)
        return [int(k, 16) for k in re.findall(r"0x[0-9a-fA-F]+", cikti.split("=", 1)[-1])]

    def pencere_bilgisi(self, kimlik):
        """Everything about one window, or None once it is gone."""
        r = subprocess.run(
            ["xprop", "-id", str(kimlik), "_NET_WM_PID", "WM_WINDOW_ROLE", "_NET_WM_NAME",
             "WM_NAME", "WM_CLASS", "WM_STATE", "_NET_WM_STATE", "_NET_FRAME_EXTENTS",
             "WM_NORMAL_HINTS"],
            env=self.env, capture_output=True, text=True, timeout=30)
        if r.returncode != 0:
            return None
        p = r.stdout
        w = subprocess.run(["xwininfo", "-id", str(kimlik)], env=self.env, capture_output=True,
                           text=True, timeout=30)
        if w.returncode != 0:
            return None
        g = w.stdout

        def deger(ad):
            m = re.search(rf"^{ad}\([^)]*\) = (.*)$", p, re.M)
            return m.group(1) if m else None

        def metin(ad):
            d = deger(ad)
            if d is None:
                return None
            m = re.match(r'"((?:[^"\\]|\\.)*)"', d)
            return _xprop_metni(m.group(1)) if m else None

        def sayi(ad):
            m = re.search(rf"{ad}:\s+(-?\d+)", g)
            return int(m.group(1)) if m else 0

        pid = deger("_NET_WM_PID")
        sinif = re.findall(r'"((?:[^"\\]|\\.)*)"', deger("WM_CLASS") or "")
        cerceve = deger("_NET_FRAME_EXTENTS")
        net = deger("_NET_WM_STATE")
        wm = re.search(r"window state: (\w+)", p)
        en_az = re.search(r"program specified minimum size: (\d+) by (\d+)", p)
        en_cok = re.search(r"program specified maximum size: (\d+) by (\d+)", p)
        return PencereBilgisi(
            kimlik=kimlik,
            pid=int(pid) if pid and pid.strip().isdigit() else None,
            rol=metin("WM_WINDOW_ROLE"),
            baslik=metin("_NET_WM_NAME") if metin("_NET_WM_NAME") is not None else metin("WM_NAME"),
            sinif=tuple(_xprop_metni(s) for s in sinif),
            x=sayi("Absolute upper-left X"),
            y=sayi("Absolute upper-left Y"),
            genislik=sayi("Width"),
            yukseklik=sayi("Height"),
            cerceve=tuple(int(s) for s in cerceve.split(",")) if cerceve else None,
            haritali="IsViewable" in g,
            wm_durumu=wm.group(1) if wm else None,
            net_durumu=tuple(s.strip() for s in net.split(",")) if net else (),
            en_az=(int(en_az.group(1)), int(en_az.group(2))) if en_az else None,
            en_cok=(int(en_cok.group(1)), int(en_cok.group(2))) if en_cok else None,
        )

    def pencereler(self, pid=None):
        """Managed windows, optionally only those of one process."""
        sonuc = []
        for kimlik in self.istemci_pencereleri():
            bilgi = self.pencere_bilgisi(kimlik)
            if bilgi is not None and (pid is None or bilgi.pid == pid):
                sonuc.append(bilgi)
        return sonuc

    def pencere_simgesi(self, kimlik):
        """_NET_WM_ICON as a list of (width, height, [ARGB pixels])."""
        # xprop draws icons as text art unless told to print the plain numbers.
        cikti = self.calistir("xprop", "-len", str(64 << 20), "-id", str(kimlik),
                              "-f", "_NET_WM_ICON", "32c", " = $0+", "_NET_WM_ICON", kontrol=False)
        if "=" not in cikti:
            return []
        sayilar = [int(s) for s in re.findall(r"\d+", cikti.split("=", 1)[1])]
        simgeler = []
        i = 0
        while i + 2 <= len(sayilar):
            g, y = sayilar[i], sayilar[i + 1]
            simgeler.append((g, y, sayilar[i + 2:i + 2 + g * y]))
            i += 2 + g * y
        return simgeler

    # -- acting on windows ---------------------------------------------------------------------

    def one_getir(self, kimlik):
        """Activates the window and waits until it has the input focus."""
        self.calistir("xdotool", "windowactivate", "--sync", str(kimlik), kontrol=False)
        bekle(lambda: self.odaktaki_pencere() == kimlik, 10, f"pencere {kimlik:#x} odağa gelsin")

    def odaktaki_pencere(self):
        cikti = self.calistir("xdotool", "getwindowfocus", kontrol=False).strip()
        return int(cikti) if cikti.isdigit() else None

    def simge_durumuna_kucult(self, kimlik):
        self.calistir("xdotool", "windowminimize", "--sync", str(kimlik))

    def boyutlandir(self, kimlik, genislik, yukseklik):
        """Asks for a new client size through the window manager (as a user drag would)."""
        self.calistir("xdotool", "windowsize", str(kimlik), str(genislik), str(yukseklik))

    def tasi(self, kimlik, x, y):
        self.calistir("xdotool", "windowmove", str(kimlik), str(x), str(y))

    def kapat(self, kimlik):
        """Closes the window the way its close button does (_NET_CLOSE_WINDOW through the WM)."""
        self.calistir("wmctrl", "-i", "-c", hex(kimlik))

    def durum_degistir(self, kimlik, ekle=(), kaldir=()):
        """Adds or removes _NET_WM_STATE flags through the WM, e.g. ekle=("maximized_vert",
        "maximized_horz") or ("fullscreen",)."""
        if ekle:
            self.calistir("wmctrl", "-i", "-r", hex(kimlik), "-b", "add," + ",".join(ekle))
        if kaldir:
            self.calistir("wmctrl", "-i", "-r", hex(kimlik), "-b", "remove," + ",".join(kaldir))

    def tus(self, *tuslar, pencere=None):
        """Key presses through XTEST (as a keyboard would), e.g. tus("ctrl+2"). With `pencere`
        that window is activated first."""
        if pencere is not None:
            self.one_getir(pencere)
        self.calistir("xdotool", "key", "--clearmodifiers", "--delay", "40", *tuslar)

    def yaz(self, metin, pencere=None):
        if pencere is not None:
            self.one_getir(pencere)
        self.calistir("xdotool", "type", "--clearmodifiers", "--delay", "20", metin)

    def tikla(self, kimlik, x, y, dugme=1):
        """A pointer click at (x, y) relative to the client window's top-left corner."""
        self.calistir("xdotool", "mousemove", "--sync", "--window", str(kimlik), str(int(x)),
                      str(int(y)), "click", str(dugme))

    def klavye_duzeni(self, duzen, cesit=None):
        """Switches the keyboard layout of the display (e.g. "us", "tr")."""
        argv = ["setxkbmap", "-display", self.ad, "-layout", duzen]
        if cesit:
            argv += ["-variant", cesit]
        self.calistir(*argv)

    def ekran_goruntusu(self, yol):
        self.calistir("/usr/bin/import", "-display", self.ad, "-window", "root", yol)
        return yol


def _xprop_metni(kacisli):
    """xprop prints UTF8_STRING values with C escapes for some bytes; undo them."""
    bayt = bytearray()
    i = 0
    ham = kacisli.encode("utf-8")
    while i < len(ham):
        c = ham[i]
        if c == 0x5C and i + 1 < len(ham):
            s = ham[i + 1:i + 4]
            if re.fullmatch(rb"[0-7]{3}", s):
                bayt.append(int(s, 8))
                i += 4
                continue
            bayt.append(ham[i + 1])
            i += 2
            continue
        bayt.append(c)
        i += 1
    return bayt.decode("utf-8", "replace")
