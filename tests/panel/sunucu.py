#!/usr/bin/python3
"""Local HTTPS panel for tests and the demo: a small insurance-agency panel in Turkish, the
edge cases a desktop client meets (links out, redirects, downloads, foreign frames, bridge
calls), a record of every request it serves, and a control API that tests use to read that
record and to plant responses (for example an update manifest).

Run: sunucu.py --sertifika C --anahtar K --port 47443 --port 47444 [--adres ::]
               [--denetim SOKET] [--ek-klasor KLASOR] [--hazir DOSYA]

Control API (on every HTTPS port, and on the Unix socket given with --denetim):
  GET  /__kayit[?sonra=N]  requests served so far (JSON list), those with sira >= N
  POST /__yanit            plant a response: {"yol", "yontem"?, "durum"?, "basliklar"?,
                           "govde"? | "govde_b64"? | "dosya"?, "kes"?, "gecikme"?, "kez"?}
  POST /__sifirla          forget the record, every planted response and setting
  POST /__ayar             settings: {"yerlesim": true} makes every page report where its
                           elements lie (POST /__sonuc with tur "yerlesim"), for pointer clicks
  POST /__sonuc            pages report what a bridge call returned (kept in the record)
"""

import argparse
import base64
import errno
import html
import http.server
import json
import mimetypes
import os
import posixpath
import socket
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

BURASI = os.path.dirname(os.path.abspath(__file__))
STATIK = os.path.join(BURASI, "statik")
SAYFALAR = os.path.join(BURASI, "sayfalar")

# Paths of the control API; reading the record or planting a response is not itself recorded.
KAYITSIZ = {"/__kayit", "/__yanit", "/__sifirla", "/__ayar"}
EN_COK_GOVDE = 1 << 20


class Durum:
    """What all listeners share: the request record and the planted responses."""

    def __init__(self, portlar, ek_klasor):
        self.kilit = threading.Lock()
        self.kayit = []
        self.yanitlar = []
        self.ayarlar = {}
        self.portlar = portlar
        self.ek_klasor = ek_klasor

    def kaydet(self, girdi):
        with self.kilit:
            girdi["sira"] = len(self.kayit)
            self.kayit.append(girdi)

    def kayit_sonra(self, sonra):
        with self.kilit:
            return list(self.kayit[sonra:])

    def sifirla(self):
        with self.kilit:
            self.kayit.clear()
            self.yanitlar.clear()
            self.ayarlar.clear()

    def yanit_ekle(self, kural):
        if not isinstance(kural, dict) or not isinstance(kural.get("yol"), str):
            raise ValueError("yanıt kuralı bir nesne olmalı ve 'yol' taşımalı")
        with self.kilit:
            self.yanitlar.append(kural)

    def yanit_bul(self, yontem, tam_yol):
        """The newest planted response for this request, used up if it has a count."""
        yol = tam_yol.split("?", 1)[0]
        with self.kilit:
            for kural in reversed(self.yanitlar):
                hedef = kural["yol"]
                if hedef != (tam_yol if "?" in hedef else yol):
                    continue
                if kural.get("yontem", yontem) != yontem:
                    continue
                if "kez" in kural:
                    kural["kez"] -= 1
                    if kural["kez"] <= 0:
                        self.yanitlar.remove(kural)
                return dict(kural)
        return None


# ---------------------------------------------------------------------------------------------
# Panel data and pages

MUSTERILER = [
    (1, "Ayşe Yılmaz", "Kadıköy, İstanbul", "0532 411 20 18"),
    (2, "Mehmet Demir", "Çankaya, Ankara", "0541 300 72 45"),
    (3, "Zeynep Kaya", "Karşıyaka, İzmir", "0505 918 33 02"),
    (4, "İbrahim Çelik", "Nilüfer, Bursa", "0533 760 41 90"),
    (5, "Gülşen Öztürk", "Muratpaşa, Antalya", "0544 125 67 31"),
    (6, "Şükrü Aydın", "Seyhan, Adana", "0535 287 14 56"),
    (7, "Ilgın Uçar", "Tepebaşı, Eskişehir", "0507 642 88 19"),
]

POLICELER = [
    ("TR-2024-00412", 1, "Kasko", "2025-01-14", "yaklasan", "18.450,00 ₺"),
    ("TR-2024-00388", 2, "Zorunlu Trafik", "2025-01-09", "yaklasan", "6.120,00 ₺"),
    ("DK-2024-01170", 3, "DASK", "2025-03-02", "aktif", "1.340,00 ₺"),
    ("KN-2023-00951", 4, "Konut", "2024-11-30", "sona-erdi", "2.870,00 ₺"),
    ("SG-2024-00077", 5, "Tamamlayıcı Sağlık", "2025-01-21", "yaklasan", "14.900,00 ₺"),
    ("TR-2024-00503", 6, "Zorunlu Trafik", "2025-06-18", "aktif", "5.480,00 ₺"),
    ("KS-2024-00620", 7, "Kasko", "2025-08-05", "aktif", "21.300,00 ₺"),
]

DURUM_ADLARI = {"aktif": "Aktif", "yaklasan": "Yenileme yaklaşıyor", "sona-erdi": "Süresi doldu"}

NOTLAR = [
    ("Bugün", "Ayşe Yılmaz'ı kasko yenilemesi için ara; teklif hazır."),
    ("Dün", "Mehmet Demir trafik poliçesi için araç ruhsatını gönderecek."),
    ("12 Ocak", "Gülşen Öztürk sağlık poliçesine eşini eklemek istiyor."),
]


def _e(metin):
    return html.escape(str(metin), quote=True)


def musteri_adi(no):
    return next(m[1] for m in MUSTERILER if m[0] == no)


def sablon(ad, **degerler):
    with open(os.path.join(SAYFALAR, ad), encoding="utf-8") as f:
        metin = f.read()
    for anahtar, deger in degerler.items():
        metin = metin.replace("{{" + anahtar + "}}", deger)
    return metin


def sayfa(baslik, bolum, icerik, kok):
    bolumler = [
        ("/", "Pano", "menu-pano"), ("/musteriler", "Müşteriler", "menu-musteriler"),
        ("/policeler", "Poliçeler", "menu-policeler"),
        ("/policeler?durum=yaklasan", "Yaklaşan Yenilemeler", "menu-yaklasan"),
        ("/notlar", "Notlar", "menu-notlar"), ("/ayarlar", "Ayarlar", "menu-ayarlar"),
    ]
    secili = ' class="secili" aria-current="page"'
    menu = "".join(
        f'<a id="{kimlik}" href="{_e(yol)}"{secili if yol == bolum else ""}>{_e(ad)}</a>'
        for yol, ad, kimlik in bolumler)
    return sablon("iskelet.html", baslik=_e(baslik), menu=menu, icerik=icerik, kok=_e(kok))


def pano(sorgu, kok):
    yaklasan = [p for p in POLICELER if p[4] == "yaklasan"]
    satirlar = "".join(
        f"<tr><td>{_e(musteri_adi(p[1]))}</td><td>{_e(p[2])}</td><td>{_e(p[0])}</td>"
        f"<td>{_e(p[3])}</td></tr>" for p in yaklasan)
    icerik = f"""
<h1>Pano</h1>
<section class="kutular">
  <div class="kutu"><b>{len(MUSTERILER)}</b><span>Müşteri</span></div>
  <div class="kutu"><b>{len([p for p in POLICELER if p[4] != "sona-erdi"])}</b><span>Yürürlükte poliçe</span></div>
  <div class="kutu uyari"><b id="yaklasan-sayisi">{len(yaklasan)}</b><span>Yaklaşan yenileme</span></div>
</section>
<h2>Yaklaşan yenilemeler</h2>
<table id="yaklasan-yenilemeler"><thead><tr><th>Müşteri</th><th>Ürün</th><th>Poliçe no</th><th>Bitiş</th></tr></thead>
<tbody>{satirlar}</tbody></table>
<p class="kisayollar"><a id="git-baglantilar" href="/baglantilar">Bağlantılar</a> ·
<a id="git-indirmeler" href="/indirmeler">İndirmeler</a> ·
<a id="git-cerceveler" href="/cerceveler">Çerçeveler</a> ·
<a id="git-kopru" href="/kopru">Masaüstü komutları</a></p>"""
    return sayfa("Pano", "/", icerik, kok)


def musteriler(sorgu, kok):
    ara = sorgu.get("ara", [""])[0]
    katlanmis = ara.casefold()
    liste = [m for m in MUSTERILER if katlanmis in m[1].casefold() or katlanmis in m[2].casefold()]
    satirlar = "".join(
        f"<tr><td>{m[0]}</td><td>{_e(m[1])}</td><td>{_e(m[2])}</td>"
        f'<td><a href="tel:{_e(m[3].replace(" ", ""))}">{_e(m[3])}</a></td></tr>' for m in liste)
    bos = "" if liste else '<p class="bos">Aramanıza uyan müşteri yok.</p>'
    icerik = f"""
<h1>Müşteriler</h1>
<form class="arama" method="get" action="/musteriler">
  <input type="search" name="ara" data-search placeholder="Müşteri ara…" value="{_e(ara)}" aria-label="Müşteri ara">
  <button type="submit">Ara</button>
  <a class="dugme" href="/musteriler/yeni">Yeni müşteri</a>
</form>
<table id="musteri-listesi"><thead><tr><th>No</th><th>Ad soyad</th><th>Adres</th><th>Telefon</th></tr></thead>
<tbody>{satirlar}</tbody></table>{bos}"""
    return sayfa("Müşteriler", "/musteriler", icerik, kok)


def musteri_yeni(sorgu, kok):
    icerik = """
<h1>Yeni müşteri</h1>
<form id="yeni-musteri" method="post" action="/musteriler">
  <label>Ad soyad <input name="ad" required autofocus></label>
  <label>T.C. kimlik no <input name="tckn" inputmode="numeric" maxlength="11"></label>
  <label>Telefon <input name="telefon" type="tel"></label>
  <label>E-posta <input name="eposta" type="email"></label>
  <label>Adres <textarea name="adres" rows="3"></textarea></label>
  <button type="submit">Kaydet</button>
</form>"""
    return sayfa("Yeni müşteri", "/musteriler/yeni", icerik, kok)


def policeler(sorgu, kok):
    durum = sorgu.get("durum", [""])[0]
    liste = [p for p in POLICELER if not durum or p[4] == durum]
    satirlar = "".join(
        f'<tr class="{_e(p[4])}"><td>{_e(p[0])}</td><td>{_e(musteri_adi(p[1]))}</td><td>{_e(p[2])}</td>'
        f"<td>{_e(p[3])}</td><td>{_e(DURUM_ADLARI[p[4]])}</td><td>{_e(p[5])}</td></tr>" for p in liste)
    baslik = "Yaklaşan yenilemeler" if durum == "yaklasan" else "Poliçeler"
    bolum = "/policeler?durum=yaklasan" if durum == "yaklasan" else "/policeler"
    icerik = f"""
<h1>{baslik}</h1>
<form class="arama" method="get" action="/policeler">
  <input type="search" name="ara" data-search placeholder="Poliçe ara…" aria-label="Poliçe ara">
  <a class="dugme" href="/policeler/yeni">Yeni poliçe</a>
</form>
<table id="police-listesi"><thead><tr><th>Poliçe no</th><th>Müşteri</th><th>Ürün</th><th>Bitiş</th><th>Durum</th><th>Prim</th></tr></thead>
<tbody>{satirlar}</tbody></table>"""
    return sayfa(baslik, bolum, icerik, kok)


def police_yeni(sorgu, kok):
    secenekler = "".join(f'<option value="{m[0]}">{_e(m[1])}</option>' for m in MUSTERILER)
    icerik = f"""
<h1>Yeni poliçe</h1>
<form id="yeni-police" method="post" action="/policeler">
  <label>Müşteri <select name="musteri">{secenekler}</select></label>
  <label>Ürün <select name="urun"><option>Kasko</option><option>Zorunlu Trafik</option>
    <option>DASK</option><option>Konut</option><option>Tamamlayıcı Sağlık</option></select></label>
  <label>Başlangıç <input name="baslangic" type="date"></label>
  <label>Bitiş <input name="bitis" type="date"></label>
  <label>Prim (₺) <input name="prim" inputmode="decimal"></label>
  <button type="submit">Kaydet</button>
</form>"""
    return sayfa("Yeni poliçe", "/policeler/yeni", icerik, kok)


def notlar(sorgu, kok):
    maddeler = "".join(f"<li><time>{_e(z)}</time> {_e(n)}</li>" for z, n in NOTLAR)
    icerik = f"""
<h1>Notlar</h1>
<form class="not-ekle" method="post" action="/notlar">
  <textarea name="not" rows="2" placeholder="Yeni not…" aria-label="Yeni not"></textarea>
  <button type="submit">Ekle</button>
</form>
<ul id="notlar">{maddeler}</ul>"""
    return sayfa("Notlar", "/notlar", icerik, kok)


def ayarlar(sorgu, kok):
    icerik = """
<h1>Ayarlar</h1>
<form id="ayarlar" method="post" action="/ayarlar">
  <fieldset><legend>Acente</legend>
    <label>Acente adı <input name="acente" value="Güven Sigorta Aracılık"></label>
    <label>Levha no <input name="levha" value="T-0451-2019"></label>
  </fieldset>
  <fieldset><legend>Hatırlatmalar</legend>
    <label><input type="checkbox" name="hatirlat" checked> Yenilemeden 30 gün önce hatırlat</label>
    <label><input type="checkbox" name="eposta"> Günlük özeti e-postayla gönder</label>
  </fieldset>
  <button type="submit">Kaydet</button>
</form>"""
    return sayfa("Ayarlar", "/ayarlar", icerik, kok)


def baglantilar(sorgu, kok, ortam):
    icerik = sablon("baglantilar.html", **ortam)
    return sayfa("Bağlantılar", None, icerik, kok)


def indirmeler(sorgu, kok, ortam):
    icerik = sablon("indirmeler.html", **ortam)
    return sayfa("İndirmeler", None, icerik, kok)


def cerceveler(sorgu, kok, ortam):
    icerik = sablon("cerceveler.html", **ortam)
    return sayfa("Çerçeveler", None, icerik, kok)


def kopru(sorgu, kok, ortam):
    icerik = sablon("kopru.html", **ortam)
    return sayfa("Masaüstü komutları", None, icerik, kok)


SAYFA_YOLLARI = {
    "/": pano,
    "/musteriler": musteriler,
    "/musteriler/yeni": musteri_yeni,
    "/policeler": policeler,
    "/policeler/yeni": police_yeni,
    "/notlar": notlar,
    "/ayarlar": ayarlar,
}

ORTAMLI_SAYFALAR = {
    "/baglantilar": baglantilar,
    "/indirmeler": indirmeler,
    "/cerceveler": cerceveler,
    "/kopru": kopru,
}

# Forms post here; the panel answers like a real one: back to the list (303).
FORM_HEDEFLERI = {"/musteriler", "/policeler", "/notlar", "/ayarlar"}


# ---------------------------------------------------------------------------------------------
# Request handling

class Isleyici(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "MorvellanPanel/1"

    def version_string(self):
        return self.server_version

    def log_message(self, format, *args):
        pass

    # -- helpers ------------------------------------------------------------------------------

    @property
    def durum(self):
        return self.server.durum

    def _gonder(self, kod, govde=b"", tur="text/html; charset=utf-8", basliklar=None):
        if isinstance(govde, str):
            if self.durum.ayarlar.get("yerlesim") and tur.startswith("text/html"):
                govde = govde.replace("<body", "<body data-yerlesim", 1)
            govde = govde.encode("utf-8")
        self.send_response(kod)
        if tur and kod not in (204, 304):
            self.send_header("Content-Type", tur)
        for ad, deger in (basliklar or {}).items():
            self.send_header(ad, deger)
        if kod not in (204, 304):
            self.send_header("Content-Length", str(len(govde)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        if self.command != "HEAD" and kod not in (204, 304):
            self.wfile.write(govde)

    def _yarim_gonder(self, govde, kes, tur, basliklar):
        """Announces the whole body, sends `kes` bytes of it and drops the connection."""
        self.send_response(200)
        self.send_header("Content-Type", tur)
        for ad, deger in (basliklar or {}).items():
            self.send_header(ad, deger)
        self.send_header("Content-Length", str(len(govde)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(govde[:kes])
        self.wfile.flush()
        self.close_connection = True
        try:
            # End the TCP stream without TLS close_notify: the client gets every byte sent so
            # far, then an end of stream short of Content-Length, as when a server dies.
            socket.socket.shutdown(self.connection, socket.SHUT_RDWR)
        except OSError:
            pass

    def _json(self, kod, deger):
        self._gonder(kod, json.dumps(deger, ensure_ascii=False), "application/json; charset=utf-8")

    def _govde_oku(self):
        uzunluk = int(self.headers.get("Content-Length") or 0)
        if uzunluk < 0 or uzunluk > EN_COK_GOVDE:
            raise ValueError("gövde çok büyük")
        return self.rfile.read(uzunluk) if uzunluk else b""

    def _kok(self):
        return "https://" + (self.headers.get("Host") or "panel.localhost")

    def _ortam(self):
        p = self.durum.portlar
        diger = p[1] if len(p) > 1 else p[0]
        return {
            "panel": _e(f"https://panel.localhost:{p[0]}"),
            "panel_diger_port": _e(f"https://panel.localhost:{diger}"),
            "diger_host": _e(f"https://localhost:{p[0]}"),
            "http_panel": _e(f"http://panel.localhost:{p[0]}"),
            "buyuk_harfli_panel": _e(f"HTTPS://PANEL.LOCALHOST:{p[0]}"),
            "dis_site": "https://www.morvellan.com.tr/",
        }

    # -- dispatch -----------------------------------------------------------------------------

    def do_GET(self):
        self._isle("GET")

    def do_HEAD(self):
        self._isle("HEAD")

    def do_POST(self):
        self._isle("POST")

    def _isle(self, yontem):
        try:
            govde = self._govde_oku() if yontem == "POST" else b""
        except ValueError as hata:
            self.close_connection = True
            self._gonder(413, str(hata), "text/plain; charset=utf-8")
            return
        tam_yol = self.path
        yol = urllib.parse.urlsplit(tam_yol).path
        if yol not in KAYITSIZ:
            self.durum.kaydet({
                "zaman": time.time(),
                "yontem": yontem,
                "yol": tam_yol,
                "host": self.headers.get("Host"),
                "port": self.server.server_address[1] if isinstance(self.server.server_address, tuple) else None,
                "basliklar": {k.lower(): v for k, v in self.headers.items()},
                "govde": govde[:65536].decode("utf-8", "replace"),
            })
        try:
            self._yanitla(yontem, tam_yol, govde)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True

    def _yanitla(self, yontem, tam_yol, govde):
        parca = urllib.parse.urlsplit(tam_yol)
        yol, sorgu = parca.path, urllib.parse.parse_qs(parca.query, keep_blank_values=True)

        if yol.startswith("/__"):
            return self._denetim(yontem, yol, sorgu, govde)

        kural = self.durum.yanit_bul(yontem, tam_yol)
        if kural is not None:
            return self._kural_uygula(kural)

        if yontem == "GET" and self._ek_dosya(yol):
            return

        if yontem == "POST" and yol in FORM_HEDEFLERI:
            return self._gonder(303, "", basliklar={"Location": yol})
        if yontem == "POST":
            return self._gonder(405, "İzin verilmeyen yöntem", "text/plain; charset=utf-8")

        if yol in SAYFA_YOLLARI:
            return self._gonder(200, SAYFA_YOLLARI[yol](sorgu, self._kok()))
        if yol in ORTAMLI_SAYFALAR:
            return self._gonder(200, ORTAMLI_SAYFALAR[yol](sorgu, self._kok(), self._ortam()))
        if yol == "/cerceve":
            return self._gonder(200, sablon("cerceve.html", **self._ortam()))
        if yol == "/disarida":
            return self._gonder(200, sablon("disarida.html"))
        if yol == "/yonlendir":
            hedef = sorgu.get("hedef", [f"https://localhost:{self.durum.portlar[0]}/disarida"])[0]
            return self._gonder(302, "", basliklar={"Location": hedef})
        if yol == "/guncelleme.json":
            # No update unless a test plants a manifest.
            return self._gonder(204)
        if yol.startswith("/indir/"):
            return self._indir(yol, sorgu)
        if yol.startswith("/statik/"):
            return self._statik(yol[len("/statik/"):])
        if yol == "/favicon.ico":
            return self._gonder(204)
        return self._gonder(404, sayfa("Bulunamadı", None, "<h1>Sayfa bulunamadı</h1>", self._kok()))

    def _denetim(self, yontem, yol, sorgu, govde):
        if yol == "/__kayit" and yontem == "GET":
            sonra = int(sorgu.get("sonra", ["0"])[0] or 0)
            return self._json(200, self.durum.kayit_sonra(sonra))
        if yol == "/__sifirla" and yontem == "POST":
            self.durum.sifirla()
            return self._json(200, None)
        if yol == "/__yanit" and yontem == "POST":
            try:
                self.durum.yanit_ekle(json.loads(govde or b"null"))
            except ValueError as hata:
                return self._json(400, str(hata))
            return self._json(200, None)
        if yol == "/__ayar" and yontem == "POST":
            try:
                ayar = json.loads(govde or b"null")
                if not isinstance(ayar, dict):
                    raise ValueError("ayar bir nesne olmalı")
            except ValueError as hata:
                return self._json(400, str(hata))
            self.durum.ayarlar.update(ayar)
            return self._json(200, None)
        if yol == "/__sonuc" and yontem == "POST":
            return self._json(200, None)
        return self._json(404, "bilinmeyen denetim yolu")

    def _kural_uygula(self, kural):
        gecikme = float(kural.get("gecikme", 0))
        if gecikme > 0:
            time.sleep(gecikme)
        if "govde_b64" in kural:
            govde = base64.b64decode(kural["govde_b64"])
        elif "dosya" in kural:
            with open(kural["dosya"], "rb") as f:
                govde = f.read()
        else:
            govde = str(kural.get("govde", "")).encode("utf-8")
        basliklar = dict(kural.get("basliklar", {}))
        tur = basliklar.pop("Content-Type", None) or "text/html; charset=utf-8"
        if "kes" in kural:
            return self._yarim_gonder(govde, int(kural["kes"]), tur, basliklar)
        return self._gonder(int(kural.get("durum", 200)), govde, tur, basliklar)

    def _guvenli_yol(self, kok, goreli):
        goreli = posixpath.normpath("/" + urllib.parse.unquote(goreli)).lstrip("/")
        tam = os.path.realpath(os.path.join(kok, goreli))
        if tam != os.path.realpath(kok) and not tam.startswith(os.path.realpath(kok) + os.sep):
            return None
        return tam if os.path.isfile(tam) else None

    def _dosya_gonder(self, yol):
        with open(yol, "rb") as f:
            govde = f.read()
        tur = mimetypes.guess_type(yol)[0] or "application/octet-stream"
        if tur.startswith("text/") or tur in ("application/javascript", "application/json"):
            tur += "; charset=utf-8"
        self._gonder(200, govde, tur)

    def _ek_dosya(self, yol):
        if not self.durum.ek_klasor:
            return False
        tam = self._guvenli_yol(self.durum.ek_klasor, yol)
        if tam is None:
            return False
        self._dosya_gonder(tam)
        return True

    def _statik(self, goreli):
        tam = self._guvenli_yol(STATIK, goreli)
        if tam is None:
            return self._gonder(404, "Bulunamadı", "text/plain; charset=utf-8")
        self._dosya_gonder(tam)

    def _indir(self, yol, sorgu):
        """/indir/<name>?tur=<content type>&ek=<attachment name>&boyut=<bytes>&kes=<bytes>

        The body is a deterministic byte pattern of `boyut` bytes (default 4096). `ek` adds a
        Content-Disposition attachment (RFC 6266, with a UTF-8 filename*); `kes` sends that
        many bytes of the announced length and breaks the connection off."""
        ad = urllib.parse.unquote(yol[len("/indir/"):]) or "indirme"
        tur = sorgu.get("tur", [None])[0] or mimetypes.guess_type(ad)[0] or "application/octet-stream"
        boyut = int(sorgu.get("boyut", ["4096"])[0])
        satir = f"Morvellan deneme dosyası {ad}\n".encode("utf-8")
        govde = (satir * (boyut // len(satir) + 1))[:boyut]
        basliklar = {}
        if "ek" in sorgu:
            ek = sorgu["ek"][0]
            ascii_ad = ek.encode("ascii", "replace").decode("ascii").replace('"', "_")
            basliklar["Content-Disposition"] = (
                f'attachment; filename="{ascii_ad}"; filename*=UTF-8\'\'{urllib.parse.quote(ek)}')
        if "kes" in sorgu:
            return self._yarim_gonder(govde, int(sorgu["kes"][0]), tur, basliklar)
        self._gonder(200, govde, tur, basliklar)


# ---------------------------------------------------------------------------------------------
# Listeners

class _Dinleyici(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def __init__(self, adres, durum, baglam):
        self.durum = durum
        self.baglam = baglam
        super().__init__(adres, Isleyici)

    def server_bind(self):
        if self.address_family == socket.AF_INET6:
            # "::" listens for IPv4 as well (the update client resolves localhost to both).
            self.socket.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
        super().server_bind()

    def finish_request(self, request, client_address):
        # The TLS handshake runs in the request's own thread, so a slow client holds up no one.
        try:
            request = self.baglam.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            request.close()
            return
        try:
            super().finish_request(request, client_address)
        finally:
            try:
                request.close()
            except OSError:
                pass

    def handle_error(self, request, client_address):
        # Clients that go away mid-transfer are part of the tests (broken downloads, closed
        # windows); they are no server fault.
        pass


class _Dinleyici4(_Dinleyici):
    address_family = socket.AF_INET


class _Dinleyici6(_Dinleyici):
    address_family = socket.AF_INET6


class _DenetimDinleyicisi(socketserver.ThreadingMixIn, socketserver.UnixStreamServer):
    daemon_threads = True

    def __init__(self, yol, durum):
        self.durum = durum
        super().__init__(yol, Isleyici)

    def handle_error(self, request, client_address):
        pass


class PanelSunucusu:
    """All listeners of one panel; `baslat` returns once every socket listens."""

    def __init__(self, sertifika, anahtar, portlar, adresler=("127.0.0.1", "::1"),
                 denetim=None, ek_klasor=None):
        self.durum = Durum(list(portlar), ek_klasor)
        baglam = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        baglam.load_cert_chain(sertifika, anahtar)
        baglam.set_alpn_protocols(["http/1.1"])
        self.dinleyiciler = []
        for port in portlar:
            dinleyen = 0
            for adres in adresler:
                sinif = _Dinleyici6 if ":" in adres else _Dinleyici4
                try:
                    self.dinleyiciler.append(sinif((adres, port), self.durum, baglam))
                    dinleyen += 1
                except OSError as hata:
                    # A machine without IPv6 (or IPv4) on loopback: the other family serves.
                    if hata.errno not in (errno.EADDRNOTAVAIL, errno.EAFNOSUPPORT):
                        raise
            if not dinleyen:
                raise OSError(errno.EADDRNOTAVAIL, f"port {port}: hiçbir adreste dinlenemedi")
        if denetim:
            if os.path.exists(denetim):
                os.unlink(denetim)
            self.dinleyiciler.append(_DenetimDinleyicisi(denetim, self.durum))
        self.iplikler = []

    def baslat(self):
        for d in self.dinleyiciler:
            t = threading.Thread(target=d.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True)
            t.start()
            self.iplikler.append(t)

    def durdur(self):
        for d in self.dinleyiciler:
            d.shutdown()
            d.server_close()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--sertifika", required=True)
    ap.add_argument("--anahtar", required=True)
    ap.add_argument("--port", type=int, action="append", required=True,
                    help="HTTPS port; the first is the panel's, the second the 'other port'")
    ap.add_argument("--adres", action="append", help="listen address (default 127.0.0.1 and ::1)")
    ap.add_argument("--denetim", help="Unix socket for the control API")
    ap.add_argument("--ek-klasor", help="folder whose files are served at their own path")
    ap.add_argument("--hazir", help="file written once every socket listens")
    ap.add_argument("--sessiz", action="store_true", help="print nothing")
    a = ap.parse_args()

    try:
        sunucu = PanelSunucusu(a.sertifika, a.anahtar, a.port, a.adres or ("127.0.0.1", "::1"),
                               a.denetim, a.ek_klasor)
    except (OSError, ssl.SSLError) as hata:
        print(f"Panel başlatılamadı: {hata}", file=sys.stderr)
        sys.exit(1)
    sunucu.baslat()
    if a.hazir:
        gecici = a.hazir + ".tmp"
        with open(gecici, "w") as f:
            f.write(str(os.getpid()))
        os.replace(gecici, a.hazir)
    if not a.sessiz:
        print(f"Panel hazır: https://panel.localhost:{a.port[0]}/", flush=True)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        pass
    finally:
        sunucu.durdur()


if __name__ == "__main__":
    main()
