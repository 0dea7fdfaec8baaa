#!/usr/bin/python3
"""Local HTTPS panel for tests and the demo: a small insurance-agency panel in Turkish, the
edge cases a desktop client meets (links out, redirects, downloads, foreign frames, bridge
calls), a record of every request it serves, and a control API that tests use to read that
record and to plant responses (for example an update manifest).

Run: server.py --certificate C --key K --port 47443 --port 47444 [--address ::]
               [--control SOCKET] [--extra-dir DIR] [--ready FILE] [--quiet]

Pages are served from pages/ and the files under /statik/ from static/ (the URL path is the
panel's own).

Control API (on every HTTPS port, and on the Unix socket given with --control):
  GET  /__kayit[?sonra=N]  requests served so far (JSON list), those with sira >= N
  POST /__yanit            plant a response: {"yol", "yontem"?, "durum"?, "basliklar"?,
                           "govde"? | "govde_b64"? | "dosya"?, "kes"?, "gecikme"?, "kez"?,
                           "kapat"? (end the connection with no answer)}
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

HERE = os.path.dirname(os.path.abspath(__file__))
STATIC_DIR = os.path.join(HERE, "static")
PAGES_DIR = os.path.join(HERE, "pages")

# Paths of the control API; reading the record or planting a response is not itself recorded.
UNLOGGED = {"/__kayit", "/__yanit", "/__sifirla", "/__ayar"}
MAX_BODY = 1 << 20


class State:
    """What all listeners share: the request record and the planted responses."""

    def __init__(self, ports, extra_dir):
        self.lock = threading.Lock()
        self.log = []
        self.responses = []
        self.settings = {}
        self.ports = ports
        self.extra_dir = extra_dir

    def save(self, entry):
        with self.lock:
            entry["sira"] = len(self.log)
            self.log.append(entry)

    def log_since(self, since):
        with self.lock:
            return list(self.log[since:])

    def reset(self):
        with self.lock:
            self.log.clear()
            self.responses.clear()
            self.settings.clear()

    def add_response(self, rule):
        if not isinstance(rule, dict) or not isinstance(rule.get("yol"), str):
            raise ValueError("yanıt kuralı bir nesne olmalı ve 'yol' taşımalı")
        with self.lock:
            self.responses.append(rule)

    def find_response(self, method, full_path):
        """The newest planted response for this request, used up if it has a count."""
        path = full_path.split("?", 1)[0]
        with self.lock:
            for rule in reversed(self.responses):
                target = rule["yol"]
                if target != (full_path if "?" in target else path):
                    continue
                if rule.get("yontem", method) != method:
                    continue
                if "kez" in rule:
                    rule["kez"] -= 1
                    if rule["kez"] <= 0:
                        self.responses.remove(rule)
                return dict(rule)
        return None


# ---------------------------------------------------------------------------------------------
# Panel data and pages

CUSTOMERS = [
    (1, "Ayşe Yılmaz", "Kadıköy, İstanbul", "0532 411 20 18"),
    (2, "Mehmet Demir", "Çankaya, Ankara", "0541 300 72 45"),
    (3, "Zeynep Kaya", "Karşıyaka, İzmir", "0505 918 33 02"),
    (4, "İbrahim Çelik", "Nilüfer, Bursa", "0533 760 41 90"),
    (5, "Gülşen Öztürk", "Muratpaşa, Antalya", "0544 125 67 31"),
    (6, "Şükrü Aydın", "Seyhan, Adana", "0535 287 14 56"),
    (7, "Ilgın Uçar", "Tepebaşı, Eskişehir", "0507 642 88 19"),
]

POLICIES = [
    ("TR-2024-00412", 1, "Kasko", "2025-01-14", "yaklasan", "18.450,00 ₺"),
    ("TR-2024-00388", 2, "Zorunlu Trafik", "2025-01-09", "yaklasan", "6.120,00 ₺"),
    ("DK-2024-01170", 3, "DASK", "2025-03-02", "aktif", "1.340,00 ₺"),
    ("KN-2023-00951", 4, "Konut", "2024-11-30", "sona-erdi", "2.870,00 ₺"),
    ("SG-2024-00077", 5, "Tamamlayıcı Sağlık", "2025-01-21", "yaklasan", "14.900,00 ₺"),
    ("TR-2024-00503", 6, "Zorunlu Trafik", "2025-06-18", "aktif", "5.480,00 ₺"),
    ("KS-2024-00620", 7, "Kasko", "2025-08-05", "aktif", "21.300,00 ₺"),
]

STATUS_NAMES = {"aktif": "Aktif", "yaklasan": "Yenileme yaklaşıyor", "sona-erdi": "Süresi doldu"}

NOTES = [
    ("Bugün", "Ayşe Yılmaz'ı kasko yenilemesi için ara; teklif hazır."),
    ("Dün", "Mehmet Demir trafik poliçesi için araç ruhsatını gönderecek."),
    ("12 Ocak", "Gülşen Öztürk sağlık poliçesine eşini eklemek istiyor."),
]


def _e(text):
    return html.escape(str(text), quote=True)


def customer_name(no):
    return next(m[1] for m in CUSTOMERS if m[0] == no)


def render_template(name, **values):
    with open(os.path.join(PAGES_DIR, name), encoding="utf-8") as f:
        text = f.read()
    for key, value in values.items():
        text = text.replace("{{" + key + "}}", value)
    return text


def page(title, section, content, origin):
    sections = [
        ("/", "Pano", "menu-pano"), ("/musteriler", "Müşteriler", "menu-musteriler"),
        ("/policeler", "Poliçeler", "menu-policeler"),
        ("/policeler?durum=yaklasan", "Yaklaşan Yenilemeler", "menu-yaklasan"),
        ("/notlar", "Notlar", "menu-notlar"), ("/ayarlar", "Ayarlar", "menu-ayarlar"),
    ]
    selected = ' class="secili" aria-current="page"'
    menu = "".join(
        f'<a id="{elem_id}" href="{_e(path)}"{selected if path == section else ""}>{_e(name)}</a>'
        for path, name, elem_id in sections)
    return render_template("layout.html", title=_e(title), menu=menu, content=content, origin=_e(origin))


def dashboard(query, origin):
    upcoming = [p for p in POLICIES if p[4] == "yaklasan"]
    rows = "".join(
        f"<tr><td>{_e(customer_name(p[1]))}</td><td>{_e(p[2])}</td><td>{_e(p[0])}</td>"
        f"<td>{_e(p[3])}</td></tr>" for p in upcoming)
    content = f"""
<h1>Pano</h1>
<section class="kutular">
  <div class="kutu"><b>{len(CUSTOMERS)}</b><span>Müşteri</span></div>
  <div class="kutu"><b>{len([p for p in POLICIES if p[4] != "sona-erdi"])}</b><span>Yürürlükte poliçe</span></div>
  <div class="kutu uyari"><b id="yaklasan-sayisi">{len(upcoming)}</b><span>Yaklaşan yenileme</span></div>
</section>
<h2>Yaklaşan yenilemeler</h2>
<table id="yaklasan-yenilemeler"><thead><tr><th>Müşteri</th><th>Ürün</th><th>Poliçe no</th><th>Bitiş</th></tr></thead>
<tbody>{rows}</tbody></table>
<p class="kisayollar"><a id="git-baglantilar" href="/baglantilar">Bağlantılar</a> ·
<a id="git-indirmeler" href="/indirmeler">İndirmeler</a> ·
<a id="git-cerceveler" href="/cerceveler">Çerçeveler</a> ·
<a id="git-kopru" href="/kopru">Masaüstü komutları</a></p>"""
    return page("Pano", "/", content, origin)


def customers(query, origin):
    lookup = query.get("ara", [""])[0]
    folded = lookup.casefold()
    matches = [m for m in CUSTOMERS if folded in m[1].casefold() or folded in m[2].casefold()]
    rows = "".join(
        f"<tr><td>{m[0]}</td><td>{_e(m[1])}</td><td>{_e(m[2])}</td>"
        f'<td><a href="tel:{_e(m[3].replace(" ", ""))}">{_e(m[3])}</a></td></tr>' for m in matches)
    empty = "" if matches else '<p class="bos">Aramanıza uyan müşteri yok.</p>'
    content = f"""
<h1>Müşteriler</h1>
<form class="arama" method="get" action="/musteriler">
  <input type="search" name="ara" data-search placeholder="Müşteri ara…" value="{_e(lookup)}" aria-label="Müşteri ara">
  <button type="submit">Ara</button>
  <a class="dugme" href="/musteriler/yeni">Yeni müşteri</a>
</form>
<table id="musteri-listesi"><thead><tr><th>No</th><th>Ad soyad</th><th>Adres</th><th>Telefon</th></tr></thead>
<tbody>{rows}</tbody></table>{empty}"""
    return page("Müşteriler", "/musteriler", content, origin)


def new_customer(query, origin):
    content = """
<h1>Yeni müşteri</h1>
<form id="yeni-musteri" method="post" action="/musteriler">
  <label>Ad soyad <input name="ad" required autofocus></label>
  <label>T.C. kimlik no <input name="tckn" inputmode="numeric" maxlength="11"></label>
  <label>Telefon <input name="telefon" type="tel"></label>
  <label>E-posta <input name="eposta" type="email"></label>
  <label>Adres <textarea name="adres" rows="3"></textarea></label>
  <button type="submit">Kaydet</button>
</form>"""
    return page("Yeni müşteri", "/musteriler/yeni", content, origin)


def policies(query, origin):
    state = query.get("durum", [""])[0]
    matches = [p for p in POLICIES if not state or p[4] == state]
    rows = "".join(
        f'<tr class="{_e(p[4])}"><td>{_e(p[0])}</td><td>{_e(customer_name(p[1]))}</td><td>{_e(p[2])}</td>'
        f"<td>{_e(p[3])}</td><td>{_e(STATUS_NAMES[p[4]])}</td><td>{_e(p[5])}</td></tr>" for p in matches)
    title = "Yaklaşan yenilemeler" if state == "yaklasan" else "Poliçeler"
    section = "/policeler?durum=yaklasan" if state == "yaklasan" else "/policeler"
    content = f"""
<h1>{title}</h1>
<form class="arama" method="get" action="/policeler">
  <input type="search" name="ara" data-search placeholder="Poliçe ara…" aria-label="Poliçe ara">
  <a class="dugme" href="/policeler/yeni">Yeni poliçe</a>
</form>
<table id="police-listesi"><thead><tr><th>Poliçe no</th><th>Müşteri</th><th>Ürün</th><th>Bitiş</th><th>Durum</th><th>Prim</th></tr></thead>
<tbody>{rows}</tbody></table>"""
    return page(title, section, content, origin)


def new_policy(query, origin):
    options = "".join(f'<option value="{m[0]}">{_e(m[1])}</option>' for m in CUSTOMERS)
    content = f"""
<h1>Yeni poliçe</h1>
<form id="yeni-police" method="post" action="/policeler">
  <label>Müşteri <select name="musteri">{options}</select></label>
  <label>Ürün <select name="urun"><option>Kasko</option><option>Zorunlu Trafik</option>
    <option>DASK</option><option>Konut</option><option>Tamamlayıcı Sağlık</option></select></label>
  <label>Başlangıç <input name="baslangic" type="date"></label>
  <label>Bitiş <input name="bitis" type="date"></label>
  <label>Prim (₺) <input name="prim" inputmode="decimal"></label>
  <button type="submit">Kaydet</button>
</form>"""
    return page("Yeni poliçe", "/policeler/yeni", content, origin)


def notes(query, origin):
    items = "".join(f"<li><time>{_e(z)}</time> {_e(n)}</li>" for z, n in NOTES)
    content = f"""
<h1>Notlar</h1>
<form class="not-ekle" method="post" action="/notlar">
  <textarea name="not" rows="2" placeholder="Yeni not…" aria-label="Yeni not"></textarea>
  <button type="submit">Ekle</button>
</form>
<ul id="notlar">{items}</ul>"""
    return page("Notlar", "/notlar", content, origin)


def settings(query, origin):
    content = """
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
    return page("Ayarlar", "/ayarlar", content, origin)


def links_page(query, origin, variables):
    content = render_template("baglantilar.html", **variables)
    return page("Bağlantılar", None, content, origin)


def downloads(query, origin, variables):
    content = render_template("indirmeler.html", **variables)
    return page("İndirmeler", None, content, origin)


def frames(query, origin, variables):
    content = render_template("cerceveler.html", **variables)
    return page("Çerçeveler", None, content, origin)


def bridge(query, origin, variables):
    content = render_template("kopru.html", **variables)
    return page("Masaüstü komutları", None, content, origin)


PAGE_ROUTES = {
    "/": dashboard,
    "/musteriler": customers,
    "/musteriler/yeni": new_customer,
    "/policeler": policies,
    "/policeler/yeni": new_policy,
    "/notlar": notes,
    "/ayarlar": settings,
}

ENV_PAGES = {
    "/baglantilar": links_page,
    "/indirmeler": downloads,
    "/cerceveler": frames,
    "/kopru": bridge,
}

# Forms post here; the panel answers like a real one: back to the list (303).
FORM_TARGETS = {"/musteriler", "/policeler", "/notlar", "/ayarlar"}


# ---------------------------------------------------------------------------------------------
# Request handling

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "MorvellanPanel/1"

    def version_string(self):
        return self.server_version

    def log_message(self, format, *args):
        pass

    # -- helpers ------------------------------------------------------------------------------

    @property
    def state(self):
        return self.server.state

    def _send(self, code, body=b"", kind="text/html; charset=utf-8", headers=None):
        if isinstance(body, str):
            if self.state.settings.get("yerlesim") and kind.startswith("text/html"):
                body = body.replace("<body", "<body data-report-layout", 1)
            body = body.encode("utf-8")
        self.send_response(code)
        if kind and code not in (204, 304):
            self.send_header("Content-Type", kind)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        if code not in (204, 304):
            self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        if self.command != "HEAD" and code not in (204, 304):
            self.wfile.write(body)

    def _send_partial(self, body, cut, kind, headers):
        """Announces the whole body, sends `cut` bytes of it and drops the connection."""
        self.send_response(200)
        self.send_header("Content-Type", kind)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body[:cut])
        self.wfile.flush()
        self.close_connection = True
        try:
            # End the TCP stream without TLS close_notify: the client gets every byte sent so
            # far, then an end of stream short of Content-Length, as when a server dies.
            socket.socket.shutdown(self.connection, socket.SHUT_RDWR)
        except OSError:
            pass

    def _json(self, code, value):
        self._send(code, json.dumps(value, ensure_ascii=False), "application/json; charset=utf-8")

    def _read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length < 0 or length > MAX_BODY:
            raise ValueError("gövde çok büyük")
        return self.rfile.read(length) if length else b""

    def _origin(self):
        return "https://" + (self.headers.get("Host") or "panel.localhost")

    def _env(self):
        p = self.state.ports
        other = p[1] if len(p) > 1 else p[0]
        return {
            "panel": _e(f"https://panel.localhost:{p[0]}"),
            "panel_other_port": _e(f"https://panel.localhost:{other}"),
            "other_host": _e(f"https://localhost:{p[0]}"),
            "http_panel": _e(f"http://panel.localhost:{p[0]}"),
            "uppercase_panel": _e(f"HTTPS://PANEL.LOCALHOST:{p[0]}"),
            "outside_site": "https://www.morvellan.com.tr/",
        }

    # -- dispatch -----------------------------------------------------------------------------

    def do_GET(self):
        self._handle("GET")

    def do_HEAD(self):
        self._handle("HEAD")

    def do_POST(self):
        self._handle("POST")

    def _handle(self, method):
        try:
            body = self._read_body() if method == "POST" else b""
        except ValueError as error:
            self.close_connection = True
            self._send(413, str(error), "text/plain; charset=utf-8")
            return
        full_path = self.path
        path = urllib.parse.urlsplit(full_path).path
        if path not in UNLOGGED:
            self.state.save({
                "zaman": time.time(),
                "yontem": method,
                "yol": full_path,
                "host": self.headers.get("Host"),
                "port": self.server.server_address[1] if isinstance(self.server.server_address, tuple) else None,
                "basliklar": {k.lower(): v for k, v in self.headers.items()},
                "govde": body[:65536].decode("utf-8", "replace"),
            })
        try:
            self._respond(method, full_path, body)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True

    def _respond(self, method, full_path, body):
        parts = urllib.parse.urlsplit(full_path)
        path, query = parts.path, urllib.parse.parse_qs(parts.query, keep_blank_values=True)

        if path.startswith("/__"):
            return self._control(method, path, query, body)

        rule = self.state.find_response(method, full_path)
        if rule is not None:
            return self._apply_rule(rule)

        if method == "GET" and self._extra_file(path):
            return

        if method == "POST" and path in FORM_TARGETS:
            return self._send(303, "", headers={"Location": path})
        if method == "POST":
            return self._send(405, "İzin verilmeyen yöntem", "text/plain; charset=utf-8")

        if path in PAGE_ROUTES:
            return self._send(200, PAGE_ROUTES[path](query, self._origin()))
        if path in ENV_PAGES:
            return self._send(200, ENV_PAGES[path](query, self._origin(), self._env()))
        if path == "/cerceve":
            return self._send(200, render_template("cerceve.html", **self._env()))
        if path == "/disarida":
            return self._send(200, render_template("disarida.html"))
        if path == "/yonlendir":
            target = query.get("hedef", [f"https://localhost:{self.state.ports[0]}/disarida"])[0]
            return self._send(302, "", headers={"Location": target})
        if path == "/guncelleme.json":
            # No update unless a test plants a manifest.
            return self._send(204)
        if path.startswith("/indir/"):
            return self._download(path, query)
        if path.startswith("/statik/"):
            return self._static(path[len("/statik/"):])
        if path == "/favicon.ico":
            return self._send(204)
        return self._send(404, page("Bulunamadı", None, "<h1>Sayfa bulunamadı</h1>", self._origin()))

    def _control(self, method, path, query, body):
        if path == "/__kayit" and method == "GET":
            since = int(query.get("sonra", ["0"])[0] or 0)
            return self._json(200, self.state.log_since(since))
        if path == "/__sifirla" and method == "POST":
            self.state.reset()
            return self._json(200, None)
        if path == "/__yanit" and method == "POST":
            try:
                self.state.add_response(json.loads(body or b"null"))
            except ValueError as error:
                return self._json(400, str(error))
            return self._json(200, None)
        if path == "/__ayar" and method == "POST":
            try:
                setting = json.loads(body or b"null")
                if not isinstance(setting, dict):
                    raise ValueError("ayar bir nesne olmalı")
            except ValueError as error:
                return self._json(400, str(error))
            self.state.settings.update(setting)
            return self._json(200, None)
        if path == "/__sonuc" and method == "POST":
            return self._json(200, None)
        return self._json(404, "bilinmeyen denetim yolu")

    def _apply_rule(self, rule):
        delay = float(rule.get("gecikme", 0))
        if delay > 0:
            time.sleep(delay)
        if rule.get("kapat"):
            # No answer at all: the connection ends as when the server or the way to it is gone.
            self.close_connection = True
            try:
                socket.socket.shutdown(self.connection, socket.SHUT_RDWR)
            except OSError:
                pass
            return
        if "govde_b64" in rule:
            body = base64.b64decode(rule["govde_b64"])
        elif "dosya" in rule:
            with open(rule["dosya"], "rb") as f:
                body = f.read()
        else:
            body = str(rule.get("govde", "")).encode("utf-8")
        headers = dict(rule.get("basliklar", {}))
        kind = headers.pop("Content-Type", None) or "text/html; charset=utf-8"
        if "kes" in rule:
            return self._send_partial(body, int(rule["kes"]), kind, headers)
        return self._send(int(rule.get("durum", 200)), body, kind, headers)

    def _safe_path(self, root, relative):
        relative = posixpath.normpath("/" + urllib.parse.unquote(relative)).lstrip("/")
        full = os.path.realpath(os.path.join(root, relative))
        if full != os.path.realpath(root) and not full.startswith(os.path.realpath(root) + os.sep):
            return None
        return full if os.path.isfile(full) else None

    def _send_file(self, path):
        with open(path, "rb") as f:
            body = f.read()
        kind = mimetypes.guess_type(path)[0] or "application/octet-stream"
        if kind.startswith("text/") or kind in ("application/javascript", "application/json"):
            kind += "; charset=utf-8"
        self._send(200, body, kind)

    def _extra_file(self, path):
        if not self.state.extra_dir:
            return False
        full = self._safe_path(self.state.extra_dir, path)
        if full is None:
            return False
        self._send_file(full)
        return True

    def _static(self, relative):
        full = self._safe_path(STATIC_DIR, relative)
        if full is None:
            return self._send(404, "Bulunamadı", "text/plain; charset=utf-8")
        self._send_file(full)

    def _download(self, path, query):
        """/indir/<name>?tur=<content type>&ek=<attachment name>&boyut=<bytes>&kes=<bytes>

        The body is a deterministic byte pattern of `boyut` bytes (default 4096). `ek` adds a
        Content-Disposition attachment (RFC 6266, with a UTF-8 filename*); `kes` sends that
        many bytes of the announced length and breaks the connection off."""
        name = urllib.parse.unquote(path[len("/indir/"):]) or "indirme"
        kind = query.get("tur", [None])[0] or mimetypes.guess_type(name)[0] or "application/octet-stream"
        size = int(query.get("boyut", ["4096"])[0])
        line = f"Morvellan deneme dosyası {name}\n".encode("utf-8")
        body = (line * (size // len(line) + 1))[:size]
        headers = {}
        if "ek" in query:
            extra = query["ek"][0]
            ascii_name = extra.encode("ascii", "replace").decode("ascii").replace('"', "_")
            headers["Content-Disposition"] = (
                f'attachment; filename="{ascii_name}"; filename*=UTF-8\'\'{urllib.parse.quote(extra)}')
        if "kes" in query:
            return self._send_partial(body, int(query["kes"][0]), kind, headers)
        self._send(200, body, kind, headers)


# ---------------------------------------------------------------------------------------------
# Listeners

class _Listener(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def __init__(self, address, state, context):
        self.state = state
        self.context = context
        super().__init__(address, Handler)

    def server_bind(self):
        if self.address_family == socket.AF_INET6:
            # "::" listens for IPv4 as well (the update client resolves localhost to both).
            self.socket.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
        super().server_bind()

    def finish_request(self, request, client_address):
        # The TLS handshake runs in the request's own thread, so a slow client holds up no one.
        try:
            request = self.context.wrap_socket(request, server_side=True)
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


class _Listener4(_Listener):
    address_family = socket.AF_INET


class _Listener6(_Listener):
    address_family = socket.AF_INET6


class _ControlListener(socketserver.ThreadingMixIn, socketserver.UnixStreamServer):
    daemon_threads = True

    def __init__(self, path, state):
        self.state = state
        super().__init__(path, Handler)

    def handle_error(self, request, client_address):
        pass


class PanelServer:
    """All listeners of one panel; `start` returns once every socket listens."""

    def __init__(self, certificate, key, ports, addresses=("127.0.0.1", "::1"),
                 control_socket=None, extra_dir=None):
        self.state = State(list(ports), extra_dir)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(certificate, key)
        context.set_alpn_protocols(["http/1.1"])
        self.listeners = []
        for port in ports:
            listening = 0
            for address in addresses:
                listener_class = _Listener6 if ":" in address else _Listener4
                try:
                    self.listeners.append(listener_class((address, port), self.state, context))
                    listening += 1
                except OSError as error:
                    # A machine without IPv6 (or IPv4) on loopback: the other family serves.
                    if error.errno not in (errno.EADDRNOTAVAIL, errno.EAFNOSUPPORT):
                        raise
            if not listening:
                raise OSError(errno.EADDRNOTAVAIL, f"port {port}: hiçbir adreste dinlenemedi")
        if control_socket:
            if os.path.exists(control_socket):
                os.unlink(control_socket)
            self.listeners.append(_ControlListener(control_socket, self.state))
        self.threads = []

    def start(self):
        for d in self.listeners:
            t = threading.Thread(target=d.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True)
            t.start()
            self.threads.append(t)

    def stop(self):
        for d in self.listeners:
            d.shutdown()
            d.server_close()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--certificate", required=True)
    ap.add_argument("--key", required=True)
    ap.add_argument("--port", type=int, action="append", required=True,
                    help="HTTPS port; the first is the panel's, the second the 'other port'")
    ap.add_argument("--address", action="append", help="listen address (default 127.0.0.1 and ::1)")
    ap.add_argument("--control", dest="control_socket", help="Unix socket for the control API")
    ap.add_argument("--extra-dir", help="folder whose files are served at their own path")
    ap.add_argument("--ready", help="file written once every socket listens")
    ap.add_argument("--quiet", action="store_true", help="print nothing")
    a = ap.parse_args()

    try:
        server = PanelServer(a.certificate, a.key, a.port, a.address or ("127.0.0.1", "::1"),
                             a.control_socket, a.extra_dir)
    except (OSError, ssl.SSLError) as error:
        print(f"Panel başlatılamadı: {error}", file=sys.stderr)
        sys.exit(1)
    server.start()
    if a.ready:
        temp_path = a.ready + ".tmp"
        with open(temp_path, "w") as f:
            f.write(str(os.getpid()))
        os.replace(temp_path, a.ready)
    if not a.quiet:
        print(f"Panel hazır: https://panel.localhost:{a.port[0]}/", flush=True)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        pass
    finally:
        server.stop()


if __name__ == "__main__":
    main()
