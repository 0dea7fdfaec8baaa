"""The navigation policy in the real client: what a panel window's own page may load, what goes to
the desktop instead (the URL-open recorder), and frames of other hosts, which load where they are.

The window opens on a test page planted at the panel root. The page reports, with a random
identity of its own, when it has loaded, every key pressed in it and when it is left, so a test
can tell that the window still shows the very document it showed before a cancelled navigation:
no error page, no reload, the same address."""

import os
import shutil
import signal
import socket
import threading
import unittest

from harness import EnvTest, wait_until, client_path, stays_true

# The page of the window. {..} are filled in per test; the frame is a page of another host.
PAGE = """<!doctype html><html lang="tr"><head><meta charset="utf-8"><title>Gezinme</title>
<style>body {{ font: 16px sans-serif; }} a, button {{ display: block; margin: 10px 0; }}
iframe {{ border: 0; width: 420px; height: 120px; display: block; }}</style>
<script src="/statik/panel.js" defer></script></head>
<body data-report-layout>
<h1 id="baslik">Müşteri kartı: Ayşe Yılmaz</h1>
<a id="diger-host" href="{other_host}/disarida">Başka bir host</a>
<a id="yonlendirme" href="/yonlendir">Başka bir hosta yönlendiren adres</a>
<a id="diger-port" href="{panel_other_port}/policeler">Poliçeler (başka port)</a>
<a id="eposta" href="mailto:ayse.yilmaz@example.com.tr?subject=Kasko%20yenileme">E-posta gönder</a>
<a id="telefon" href="tel:+905324112018">Ara</a>
<a id="sms" href="sms:+905324112018">SMS gönder</a>
<form id="http-form" method="post" action="{http_panel}/notlar">
  <input type="hidden" name="not" value="şifresiz gitmemesi gereken not">
  <button id="http-gonder" type="submit">Notu kaydet</button>
</form>
<iframe id="harita" src="{other_host}/harita" title="Harita"></iframe>
<script>
var documentId = String(Math.random()).slice(2);
function report(d) {{
  d.belge = documentId;
  d.adres = location.href;
  d.metin = document.getElementById("baslik").textContent;
  navigator.sendBeacon("/__sonuc", JSON.stringify(d));
}}
report({{tur: "yuklendi"}});
addEventListener("keydown", function (e) {{ report({{tur: "tus", kod: e.code}}); }});
addEventListener("pagehide", function () {{ report({{tur: "ayrildi"}}); }});
</script>
</body></html>"""

# The embedded page of another host (a map, a payment form): on its first load it moves itself
# on to yet another address outside the panel, as such pages do; it reports every load, and has
# a link that asks to replace the whole window.
MAP_PAGE = """<!doctype html><html lang="tr"><head><meta charset="utf-8"><title>Harita</title>
<style>a {{ display: block; margin: 20px; font-size: 20px; }}</style>
<script src="/statik/panel.js" defer></script></head>
<body data-report-layout>
<a id="ust-baglanti" target="_top" href="{top_target}">Haritayı büyük aç</a>
<script>
navigator.sendBeacon("/__sonuc", JSON.stringify({{tur: "harita", adres: location.href}}));
if (location.search !== "?ikinci") location.replace("{second}");
</script>
</body></html>"""


class CleartextListener:
    """A plain TCP listener on loopback (IPv4 and IPv6) that records every connection made to it:
    the panel host under "http" points here, so anything sent in the clear would show."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET6, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("::", 0))
        self.sock.listen(8)
        self.port = self.sock.getsockname()[1]
        self.connections = []
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._listen, daemon=True)
        self.thread.start()

    def _listen(self):
        while True:
            try:
                connection, _ = self.sock.accept()
            except OSError:
                return
            connection.settimeout(2)
            try:
                data = connection.recv(65536)
            except OSError:
                data = b""
            with self.lock:
                self.connections.append(data)
            connection.close()

    def received(self):
        with self.lock:
            return list(self.connections)

    def close(self):
        self.sock.close()


class NavigationTest(EnvTest):
    def setUp(self):
        super().setUp()
        self.panel = self.env.panel
        self.listener = CleartextListener()
        self.addCleanup(self.listener.close)
        self.other_host = f"https://localhost:{self.panel.port}"
        self.panel_other_port = f"https://{self.panel.host}:{self.panel.update_port}"
        self.http_panel = f"http://{self.panel.host}:{self.listener.port}"
        self.panel.plant_response("/", body=PAGE.format(
            other_host=self.other_host, panel_other_port=self.panel_other_port,
            http_panel=self.http_panel))
        self.map_second = f"https://localhost:{self.panel.update_port}/harita?ikinci"
        self.panel.plant_response("/harita", body=MAP_PAGE.format(
            top_target=self.other_host + "/disarida?ust", second=self.map_second))
        self.panel.report_layout()

    # -- the page ---------------------------------------------------------------------------

    def page_reports(self, kind=None):
        return [s for s in self.panel.results() if isinstance(s, dict) and "belge" in s
                and (kind is None or s.get("tur") == kind)]

    def start(self):
        """Starts the client; returns it, its main window and the first load of the page."""
        client, main_window = self.launch_client()
        first = wait_until(lambda: next(iter(self.page_reports("yuklendi")), None), 30, "sayfa yüklensin")
        self.assertEqual(first["adres"], self.panel.root + "/")
        # The page is laid out and its frame has loaded before anything is clicked.
        wait_until(lambda: any(s["adres"] == self.panel.root + "/" and "http-gonder" in s["ogeler"]
                          for s in self.panel.results(kind="yerlesim")), 30, "sayfanın yerleşimi")
        return client, main_window, first

    def assert_page_unchanged(self, main_window, first):
        """The window still shows the document of `first`: a key pressed now reaches that same
        document, at the same address and with the same text, and it was never left or loaded
        again."""
        once = len(self.page_reports("tus"))
        # Keys go where the last click went, which may be a frame: click the page's heading first.
        self.env.click_element(main_window, "baslik", page="/")
        self.env.key("x", window=main_window)
        key = wait_until(lambda: self.page_reports("tus")[once:] or None, 20, "sayfa tuşu duysun")[0]
        self.assertEqual((key["belge"], key["adres"], key["metin"]), (first["belge"], first["adres"], first["metin"]))
        self.assertEqual(self.page_reports("ayrildi"), [])
        self.assertEqual([s["belge"] for s in self.page_reports("yuklendi")], [first["belge"]])

    def assert_opened_once(self, url):
        """`url` reaches the URL-open recorder, and only it, exactly once."""
        self.env.wait_for_url_opened(url)
        stays_true(lambda: self.env.opened_urls() == [url], 1.5, f"yalnız {url} bir kez açılsın")

    def assert_not_requested(self, path, host):
        self.assertEqual([k["yol"] for k in self.panel.requests(host=host)
                          if k["yol"].split("?", 1)[0] == path], [])


class GoingOutside(NavigationTest):
    def test_link_to_other_host_goes_to_desktop_and_window_stays(self):
        client, main_window, first = self.start()
        self.env.click_element(main_window, "diger-host", page="/")
        self.assert_opened_once(self.other_host + "/disarida")
        self.assert_page_unchanged(main_window, first)
        self.assert_not_requested("/disarida", f"localhost:{self.panel.port}")
        # The shell, too, still has the page: "open in the browser" hands over the page's address.
        self.env.key("ctrl+shift+o", window=main_window)
        wait_until(lambda: len(self.env.opened_urls()) == 2, 20, "sayfanın adresi açılsın")
        self.assertEqual(self.env.opened_urls(), [self.other_host + "/disarida", self.panel.root + "/"])

    def test_redirect_to_other_host_opens_final_url_once(self):
        client, main_window, first = self.start()
        self.env.click_element(main_window, "yonlendirme", page="/")
        self.panel.wait_for_request("/yonlendir", host=f"{self.panel.host}:{self.panel.port}")
        self.assert_opened_once(self.other_host + "/disarida")
        self.assert_page_unchanged(main_window, first)
        self.assert_not_requested("/disarida", f"localhost:{self.panel.port}")

    def test_http_form_to_panel_host_is_not_sent_and_url_goes_to_desktop(self):
        client, main_window, first = self.start()
        self.env.click_element(main_window, "http-gonder", page="/")
        self.assert_opened_once(self.http_panel + "/notlar")
        self.assert_page_unchanged(main_window, first)
        # Not a byte went to the panel host in the clear, and nothing was posted anywhere.
        self.assertEqual(self.listener.received(), [])
        self.assertEqual(self.panel.requests("/notlar", method="POST"), [])

    def test_frame_link_targeting_whole_window_goes_to_desktop(self):
        client, main_window, first = self.start()
        map_layout = wait_until(lambda: next((s for s in self.panel.results(kind="yerlesim")
                                     if s["adres"] == self.map_second), None), 30, "haritanın yerleşimi")
        page = next(s for s in reversed(self.panel.results(kind="yerlesim"))
                     if s["adres"] == self.panel.root + "/" and "harita" in s["ogeler"])
        # The link inside the frame: the frame's place in the page plus the link's in the frame.
        frame_left, frame_top, _, _ = page["ogeler"]["harita"]
        left, top, g, y = map_layout["ogeler"]["ust-baglanti"]
        scale = page.get("oran") or 1
        info = self.env.display.window_info(main_window.xid)
        web_top = info.height - page["yukseklik"] * scale
        self.env.display.click(main_window.xid, (frame_left + left + g / 2) * scale, web_top + (frame_top + top + y / 2) * scale)
        self.assert_opened_once(self.other_host + "/disarida?ust")
        self.assert_page_unchanged(main_window, first)
        self.assert_not_requested("/disarida", f"localhost:{self.panel.port}")


class InsideThePanel(NavigationTest):
    def test_other_port_of_panel_host_loads_in_window(self):
        client, main_window, first = self.start()
        self.env.click_element(main_window, "diger-port", page="/")
        request = self.panel.wait_for_request("/policeler", host=f"{self.panel.host}:{self.panel.update_port}")
        self.assertEqual(request["basliklar"].get("sec-fetch-dest"), "document")
        # The panel's own page has replaced the test page in the window.
        wait_until(lambda: any(s["adres"] == self.panel_other_port + "/policeler"
                          for s in self.panel.results(kind="yerlesim")), 30, "poliçeler yüklensin")
        wait_until(lambda: self.page_reports("ayrildi"), 10, "test sayfası bırakılsın")
        stays_true(lambda: self.env.opened_urls() == [], 1.5, "sisteme bir şey verilmesin")

    def test_frame_of_other_host_loads_in_place_and_navigates_within_itself(self):
        client, main_window, first = self.start()
        # The frame of another host loaded, then moved itself on to a third address outside the
        # panel: both in the frame, neither handed to the desktop.
        other = f"localhost:{self.panel.port}"
        third = f"localhost:{self.panel.update_port}"
        first_load = self.panel.wait_for_request("/harita", host=other)
        second = self.panel.wait_for_request("/harita?ikinci", host=third)
        self.assertEqual(first_load["basliklar"].get("sec-fetch-dest"), "iframe")
        self.assertEqual(second["basliklar"].get("sec-fetch-dest"), "iframe")
        wait_until(lambda: any(s.get("adres") == self.map_second for s in self.panel.results(kind="harita")),
              20, "çerçeve ikinci adresini göstersin")
        stays_true(lambda: self.env.opened_urls() == [], 1.5, "sisteme bir şey verilmesin")
        self.assert_page_unchanged(main_window, first)


class UrlsForOtherPrograms(NavigationTest):
    def test_email_phone_and_sms_go_to_desktop_and_page_stays(self):
        client, main_window, first = self.start()
        expected = []
        for item, url in (("eposta", "mailto:ayse.yilmaz@example.com.tr?subject=Kasko%20yenileme"),
                           ("telefon", "tel:+905324112018"),
                           ("sms", "sms:+905324112018")):
            with self.subTest(item=item):
                self.env.click_element(main_window, item, page="/")
                expected.append(url)
                wait_until(lambda: self.env.opened_urls() == expected, 20, f"{url} açılsın")
                stays_true(lambda: self.env.opened_urls() == expected, 1.5, f"{url} bir kez açılsın")
                self.assert_page_unchanged(main_window, first)


# Mail addresses with fields a mail program may take for local files to attach, or doesn't know:
# id, the link's address, what the desktop must get.
MAIL_ROWS = [
    ("ek", "mailto:ayse.yilmaz@example.com.tr?subject=Kasko%20yenileme&attach=/etc/passwd&body=Merhaba",
     "mailto:ayse.yilmaz@example.com.tr?subject=Kasko%20yenileme&body=Merhaba"),
    ("ekler", "mailto:ayse.yilmaz@example.com.tr?attachment=file:///root/.ssh/id_rsa&to=mehmet@example.com.tr",
     "mailto:ayse.yilmaz@example.com.tr?to=mehmet@example.com.tr"),
    ("bilinmeyen", "mailto:ayse.yilmaz@example.com.tr?X-Mailer=x&cc=zeynep@example.com.tr&In-Reply-To=y"
     "&bcc=ibrahim@example.com.tr", "mailto:ayse.yilmaz@example.com.tr?cc=zeynep@example.com.tr"
     "&bcc=ibrahim@example.com.tr"),
    ("buyuk-harf", "mailto:ayse.yilmaz@example.com.tr?SUBJECT=Poli%C3%A7e&ATTACH=/etc/shadow&Body=%C3%96zet",
     "mailto:ayse.yilmaz@example.com.tr?SUBJECT=Poli%C3%A7e&Body=%C3%96zet"),
]

MAIL_PAGE = """<!doctype html><html lang="tr"><head><meta charset="utf-8"><title>E-posta</title>
<style>a {{ display: block; margin: 10px 0; }} iframe {{ display: block; width: 360px; height: 50px; border: 0;
margin: 6px; }}</style><script src="/statik/panel.js" defer></script></head>
<body data-report-layout><h1 id="baslik">E-posta</h1>{links}{frames}</body></html>"""

MAIL_FRAME = """<!doctype html><html><head><meta charset="utf-8">
<style>html, body {{ margin: 0; height: 100%; }} a {{ position: fixed; inset: 0; background: #dde; }}</style>
</head><body><a href="{href}" target="_top">E-posta</a><script>addEventListener("load", function () {{
  navigator.sendBeacon("/__sonuc", JSON.stringify({{tur: "eposta-cercevesi", ad: "{name}"}}));
}});</script></body></html>"""


class MailAddresses(EnvTest):
    """Mail addresses reach the desktop with their address and the five mail fields only, from a
    panel page and from a frame of another origin alike."""

    def setUp(self):
        super().setUp()
        panel = self.env.panel
        links = "".join(f'<a id="eposta-{row}" href="{href}">E-posta</a>' for row, href, _ in MAIL_ROWS)
        frames = "".join(f'<iframe id="cerceve-{row}" src="https://localhost:{panel.port}/eposta/{row}"></iframe>'
                         for row, _, _ in MAIL_ROWS)
        panel.plant_response("/", body=MAIL_PAGE.format(links=links, frames=frames))
        for row, href, _ in MAIL_ROWS:
            panel.plant_response(f"/eposta/{row}", body=MAIL_FRAME.format(href=href, name=row))
        panel.report_layout()
        self.client, self.window = self.launch_client()
        wait_until(lambda: {row for row, _, _ in MAIL_ROWS}
                   <= {s.get("ad") for s in panel.results(kind="eposta-cercevesi")}, 30, "çerçeveler yüklensin")

    def check_rows(self, element_prefix):
        expected = []
        for row, _, desktop in MAIL_ROWS:
            with self.subTest(row=row):
                self.env.click_element(self.window, element_prefix + row, page="/")
                expected.append(desktop)
                wait_until(lambda: self.env.opened_urls() == expected, 20, f"{desktop} açılsın")
                stays_true(lambda: self.env.opened_urls() == expected, 1.5, f"{desktop} bir kez açılsın")

    def test_links_of_a_panel_page(self):
        self.check_rows("eposta-")

    def test_links_in_frames_of_another_origin(self):
        # Their links address the window: a mail address that stays in the frame reaches no
        # program at all (the web view can't show it there and says nothing of it).
        self.check_rows("cerceve-")


class NoPageGuard(EnvTest):
    def test_install_without_page_guard_does_not_start(self):
        # The executable alone, without the module folder beside it.
        root = os.path.join(self.env.temp_dir, "eksik")
        os.makedirs(os.path.join(root, "bin"))
        path = os.path.join(root, "bin", "morvellan")
        if not os.access(client_path(), os.X_OK):
            raise unittest.SkipTest(f"istemci yok: {client_path()}")
        shutil.copy(client_path(), path)
        client = self.env.start_client(path=path)
        self.assertEqual(client.wait_for_exit(20), -signal.SIGABRT)
        self.assertTrue(client.stderr().startswith("Morvellan başlatılamadı: sayfa bekçisi bulunamadı: "),
                        client.stderr())
        self.assertEqual(self.env.display.client_windows(), [])
        self.assertEqual(self.env.opened_urls(), [])


if __name__ == "__main__":
    unittest.main()
