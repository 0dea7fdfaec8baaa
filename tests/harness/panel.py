"""The test panel server of one test: started in the test's network namespace on the ports of
the test record, controlled over a Unix socket (reachable from any namespace)."""

import http.client
import json
import os
import socket
import subprocess
import urllib.parse

from .bekle import bekle

KAYNAK = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SUNUCU = os.path.join(KAYNAK, "tests", "panel", "sunucu.py")


class _UnixHTTP(http.client.HTTPConnection):
    def __init__(self, yol, zaman_asimi=30):
        super().__init__("panel", timeout=zaman_asimi)
        self._yol = yol

    def connect(self):
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.settimeout(self.timeout)
        s.connect(self._yol)
        self.sock = s


class Panel:
    """Panel server for one test.

    kok           panel origin of the test record, e.g. "https://panel.localhost:47443"
    adres(yol)    kok + yol
    guncelleme_klasoru  files here are served at their own path (GET), e.g. guncelleme.json
    """

    def __init__(self, surecler, env, gecici, kayit, adresler):
        self.kok = kayit["panelOrigin"]
        self.host = urllib.parse.urlsplit(self.kok).hostname
        self.port = urllib.parse.urlsplit(self.kok).port or 443
        guncelleme = urllib.parse.urlsplit(kayit["update"]["endpoint"])
        self.guncelleme_adresi = kayit["update"]["endpoint"]
        self.guncelleme_port = guncelleme.port or 443
        portlar = [self.port] + ([self.guncelleme_port] if self.guncelleme_port != self.port else [])
        self.soket = os.path.join(gecici, "panel.sock")
        self.guncelleme_klasoru = os.path.join(gecici, "guncelleme-sunucusu")
        os.makedirs(self.guncelleme_klasoru, exist_ok=True)
        hazir = os.path.join(gecici, "panel.hazir")
        self.sertifika = kayit["_sertifika"]
        argv = ["/usr/bin/python3", SUNUCU, "--sertifika", kayit["_sertifika"], "--anahtar", kayit["_anahtar"],
                "--denetim", self.soket, "--ek-klasor", self.guncelleme_klasoru,
                "--hazir", hazir, "--sessiz"]
        for p in portlar:
            argv += ["--port", str(p)]
        for a in adresler:
            argv += ["--adres", a]
        self.surec = surecler.baslat("panel", argv, env)

        def hazir_mi():
            if self.surec.donus_kodu is not None:
                raise RuntimeError("panel sunucusu başlamadı: " + self.surec.stderr())
            return os.path.exists(hazir)
        bekle(hazir_mi, 20, "panel sunucusu dinlesin")

    # -- control API --------------------------------------------------------------------------

    def _istek(self, yontem, yol, govde=None):
        b = _UnixHTTP(self.soket)
        try:
            veri = None if govde is None else json.dumps(govde).encode("utf-8")
            b.request(yontem, yol, body=veri,
                      headers={"Content-Type": "application/json", "Host": "panel.localhost"})
            y = b.getresponse()
            icerik = y.read()
            if y.status != 200:
                raise RuntimeError(f"panel {yol}: {y.status} {icerik[:200]!r}")
            return json.loads(icerik)
        finally:
            b.close()

    def adres(self, yol="/"):
        return self.kok + yol

    def kayit(self, sonra=0):
        """Requests served so far: dicts with sira, zaman, yontem, yol (with query), host, port,
        basliklar (lower-case names), govde."""
        return self._istek("GET", f"/__kayit?sonra={int(sonra)}")

    def istekler(self, yol=None, yontem=None, host=None, sonra=0):
        def uyar(k):
            if yol is not None and k["yol"] != yol and k["yol"].split("?", 1)[0] != yol:
                return False
            return (yontem is None or k["yontem"] == yontem) and (host is None or k["host"] == host)
        return [k for k in self.kayit(sonra) if k["yol"] != "/__sonuc" and uyar(k)]

    def istek_bekle(self, yol=None, yontem="GET", host=None, sonra=0, saniye=30):
        """Waits for a request for `yol` (exact, or without query when the record has one) and
        returns it."""
        return bekle(lambda: next(iter(self.istekler(yol, yontem, host, sonra)), None), saniye,
                     f"panel isteği {yontem} {yol}")

    def sonuclar(self, sonra=0, tur=None):
        """What pages reported with POST /__sonuc (bridge call outcomes, layouts)."""
        sonuc = []
        for k in self.kayit(sonra):
            if k["yol"] == "/__sonuc" and k["yontem"] == "POST":
                try:
                    d = json.loads(k["govde"])
                except ValueError:
                    continue
                if tur is None or (isinstance(d, dict) and d.get("tur") == tur):
                    sonuc.append(d)
        return sonuc

    def sonuc_bekle(self, kosul=lambda s: True, sonra=0, saniye=30, aciklama="sayfa sonucu"):
        return bekle(lambda: next((s for s in self.sonuclar(sonra) if kosul(s)), None),
                     saniye, aciklama)

    def yanit_koy(self, yol, **kural):
        """Plants a response for `yol`: durum, basliklar, govde | govde_b64 | dosya, kes, gecikme,
        kez, yontem. The newest matching rule wins."""
        self._istek("POST", "/__yanit", dict(kural, yol=yol))

    def yonlendir(self, yol, hedef, kez=None):
        """Makes `yol` answer 302 to `hedef` (e.g. steer the first window from "/" elsewhere)."""
        kural = {"durum": 302, "basliklar": {"Location": hedef}}
        if kez is not None:
            kural["kez"] = kez
        self.yanit_koy(yol, **kural)

    def dosya_koy(self, goreli_yol, icerik):
        """Serves `icerik` (bytes or str) at /goreli_yol, e.g. dosya_koy("guncelleme.json", ...)."""
        yol = os.path.join(self.guncelleme_klasoru, goreli_yol.lstrip("/"))
        os.makedirs(os.path.dirname(yol), exist_ok=True)
        with open(yol, "wb") as f:
            f.write(icerik.encode("utf-8") if isinstance(icerik, str) else icerik)
        return yol

    def yerlesim_bildirsin(self, acik=True):
        """Pages report where their elements lie (see Ortam.ogeye_tikla)."""
        self._istek("POST", "/__ayar", {"yerlesim": bool(acik)})

    def sifirla(self):
        self._istek("POST", "/__sifirla")

    def curl(self, yol, *argumanlar):
        """Fetches a panel address from inside the test's network, as an outside client would."""
        kok = urllib.parse.urlsplit(self.kok)
        return subprocess.run(
            ["curl", "-sS", "--cacert", self.sertifika,
             "--resolve", f"{kok.hostname}:{self.port}:127.0.0.1", *argumanlar,
             self.adres(yol)], capture_output=True, timeout=60)
