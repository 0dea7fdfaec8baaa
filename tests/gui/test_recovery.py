"""Windows that never stay dead, in the real client: a web process killed once reloads its page
with the zoom kept, killed twice within the span shows the crash page whose button loads the page
again while another window goes on; a panel page the network doesn't bring shows the client's own
page and moves on by itself when the connection returns; a refused certificate gets its own page
with no way past it.

Offline, the test panel still answers on loopback: a link that fails while the route is gone is
a panel address planted to end its connection with no answer, as a server out of reach does."""

import os
import signal
import socket
import subprocess
import time

from harness import EnvTest, wait_until, stays_true
import test_hostile_pages

PYTHON = "/usr/bin/python3"
SERVER = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "panel", "server.py")

CRASHED = "Sayfa beklenmedik biçimde kapandı"
RELOAD = "Yeniden yükle"
OFFLINE = "İnternet bağlantısı yok"
UNREACHABLE = "Panele ulaşılamıyor"
INSECURE = "Bağlantı güvenli değil"
RETRY = "Tekrar dene"

# A panel page that reports, with a random identity of its own, when it has loaded, every key
# pressed in it and when it is left; it reports its layout (zoom included) for pointer clicks.
PAGE = """<!doctype html><html lang="tr"><head><meta charset="utf-8"><title>{title}</title>
<script src="/statik/panel.js" defer></script></head>
<body data-report-layout>
<h1 id="baslik">{title}</h1>
{links}
<script>
var documentId = String(Math.random()).slice(2);
function report(d) {{
  d.belge = documentId;
  d.adres = location.href;
  d.uzunluk = history.length;
  navigator.sendBeacon("/__sonuc", JSON.stringify(d));
}}
report({{tur: "yuklendi"}});
addEventListener("keydown", function (e) {{ report({{tur: "tus", kod: e.code}}); }});
addEventListener("pagehide", function () {{ report({{tur: "ayrildi"}}); }});
addEventListener("offline", function () {{ report({{tur: "cevrimdisi"}}); }});
</script>
</body></html>"""


def page(title, links=()):
    return PAGE.format(title=title, links="\n".join(
        f'<p><a id="{name}" href="{href}">{name}</a></p>' for name, href in links))


class RecoveryTest(EnvTest):
    accessibility = True

    def setUp(self):
        super().setUp()
        self.panel = self.env.panel
        self.panel.report_layout()

    def reports(self, kind, since=0):
        return [s for s in self.panel.results(since=since)
                if isinstance(s, dict) and "belge" in s and s.get("tur") == kind]

    def mark(self):
        return len(self.panel.record())

    def wait_for_load(self, path, since, description):
        address = self.panel.url(path)
        return wait_until(lambda: next((s for s in self.reports("yuklendi", since) if s["adres"] == address), None),
                          30, description)

    def wait_for_layout(self, path, since):
        address = self.panel.url(path)
        return wait_until(lambda: next((s for s in self.panel.results(since=since, kind="yerlesim")
                                        if s["adres"] == address), None), 30, f"{path} yerleşimi")

    def accessible(self, client, **options):
        """Like find_accessible; a question that meets a web process going away (its
        accessibility name is gone mid-walk) is asked again."""
        def ask():
            try:
                return (self.env.find_accessible(client, web=True, **options),)
            except RuntimeError as error:
                gone = ("was not provided", "ServiceUnknown", "does not exist", "no longer exists")
                if not any(words in str(error) for words in gone):
                    raise
                return None
        return wait_until(ask, 20, f"erişilebilir ağaç {options}")[0]

    def wait_for_heading(self, client, name):
        wait_until(lambda: any(h["name"] == name for h in self.accessible(client, role="heading")), 30,
                   f"başlık: {name}")

    def headings(self, client):
        return [h["name"] for h in self.accessible(client, role="heading")]

    def buttons(self, client):
        return [b["name"] for b in self.accessible(client, role="push button")]

    def press(self, client, name):
        self.env.do_accessible_action(client, role="push button", name=name, web=True)

    def start_on_links_page(self):
        self.panel.plant_response("/", body=page("Pano", [("musteriler", "/musteriler")]))
        client, main_window = self.launch_client()
        self.wait_for_layout("/", 0)
        return client, main_window

    def kill(self, pids):
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


class WebProcessCrash(RecoveryTest):
    def test_killed_once_reloads_the_page_with_its_zoom(self):
        self.panel.plant_response("/", body=page("Pano"))
        client, main_window = self.launch_client()
        before = self.wait_for_layout("/", 0)

        since = self.mark()
        self.env.key("ctrl+equal", "ctrl+r", window=main_window)
        # Zoomed in, the page is fewer CSS pixels wide in the same window.
        zoomed = self.wait_for_layout("/", since)
        self.assertLess(zoomed["genislik"], before["genislik"])
        loaded = self.wait_for_load("/", since, "yakınlaştırılmış pano")

        processes = test_hostile_pages.web_processes(client.pid)
        self.assertTrue(processes, "web süreci bulunamadı")
        since = self.mark()
        self.kill(processes)

        # A new load report at the same address, of a new document, with the zoom kept.
        again = self.wait_for_load("/", since, "pano kendiliğinden yeniden yüklensin")
        self.assertNotEqual(again["belge"], loaded["belge"])
        self.assertEqual(again["uzunluk"], loaded["uzunluk"])
        after = self.wait_for_layout("/", since)
        self.assertEqual(after["genislik"], zoomed["genislik"])
        self.assertNotIn(CRASHED, self.headings(client))
        self.assertTrue(client.is_running())

    def test_killed_twice_shows_the_crash_page_and_other_windows_go_on(self):
        self.panel.plant_response("/", body=page("Pano"))
        client, main_window = self.launch_client()
        first = self.wait_for_load("/", 0, "pano")
        main_processes = set(test_hostile_pages.web_processes(client.pid))

        since = self.mark()
        self.env.key("ctrl+n", window=main_window)
        other_window = client.wait_for_window("p-1")
        other = self.wait_for_load("/", since, "ikinci pencerenin panosu")
        self.assertNotEqual(other["belge"], first["belge"])
        other_processes = set(test_hostile_pages.web_processes(client.pid)) - main_processes
        self.assertTrue(other_processes, "ikinci pencerenin web süreci ayrı olmalı")

        since = self.mark()
        self.kill(main_processes)
        self.wait_for_load("/", since, "ana pencere bir kez yeniden yüklensin")
        since = self.mark()
        self.kill(set(test_hostile_pages.web_processes(client.pid)) - other_processes)

        self.wait_for_heading(client, CRASHED)
        self.assertIn(RELOAD, self.buttons(client))
        self.assertEqual(self.reports("yuklendi", since), [], "ikinci çöküşten sonra sayfa yüklenmemeli")

        # The other window still shows its very document: a key pressed there reaches it.
        self.env.key("x", window=other_window)
        key = wait_until(lambda: next(iter(self.reports("tus", since)), None), 20, "ikinci pencere tuşu duysun")
        self.assertEqual(key["belge"], other["belge"])
        self.assertEqual([s for s in self.reports("ayrildi") if s["belge"] == other["belge"]], [])

        since = self.mark()
        self.press(client, RELOAD)
        self.panel.wait_for_request("/", since=since)
        again = self.wait_for_load("/", since, "düğmeyle pano yeniden yüklensin")
        self.assertNotEqual(again["belge"], first["belge"])
        wait_until(lambda: CRASHED not in self.headings(client), 20, "çöküş sayfası gitsin")
        self.assertTrue(client.is_running())

    def test_a_new_window_opens_in_the_web_process_made_ready_before_it(self):
        # Idle a moment, the client has a web process ready for the next window: Ctrl+N puts the
        # new window's page in it (ending that process reloads that page), alone in its history.
        self.panel.plant_response("/", body=page("Pano"))
        client, main_window = self.launch_client()
        first = self.wait_for_load("/", 0, "pano")
        main_processes = set(test_hostile_pages.web_processes(client.pid))
        ready = wait_until(lambda: set(test_hostile_pages.web_processes(client.pid)) - main_processes, 45,
                           "bir sonraki pencerenin web süreci")
        time.sleep(3)  # its empty page loads

        since = self.mark()
        self.env.key("ctrl+n", window=main_window)
        client.wait_for_window("p-1")
        other = self.wait_for_load("/", since, "ikinci pencerenin panosu")
        self.assertEqual(other["uzunluk"], 1)

        since = self.mark()
        self.kill(ready)
        again = self.wait_for_load("/", since, "ikinci pencerenin panosu yeniden yüklensin")
        self.assertNotEqual(again["belge"], other["belge"])
        self.assertEqual([s for s in self.reports("ayrildi") if s["belge"] == first["belge"]], [])


class NetworkFailure(RecoveryTest):
    def test_offline_link_shows_the_notice_and_opens_by_itself_when_online(self):
        client, main_window = self.start_on_links_page()
        self.panel.plant_response("/musteriler", drop=True)
        self.env.online(False)
        # The engine hears of the route a few seconds late: the page knows it is offline first.
        wait_until(lambda: self.reports("cevrimdisi"), 30, "sayfa çevrimdışı olduğunu duysun")
        since = self.mark()
        self.env.click_element(main_window, "musteriler", page="/")

        self.wait_for_heading(client, OFFLINE)
        self.panel.wait_for_request("/musteriler", since=since)
        self.assertEqual(self.headings(client), [OFFLINE])
        self.assertEqual(self.buttons(client), [RETRY])

        # The way back to the panel: the address that failed now answers, and the route returns.
        self.panel.plant_response("/musteriler", body=page("Müşteriler"))
        since = self.mark()
        self.env.online(True)
        loaded = self.wait_for_load("/musteriler", since, "bağlantı gelince müşteriler açılsın")
        # The failure page replaced itself: the history holds the root and this page only.
        self.assertEqual(loaded["uzunluk"], 2)
        self.assertNotIn(OFFLINE, self.headings(client))

    def test_unreachable_panel_shows_its_page_and_retry_opens_it(self):
        client, main_window = self.start_on_links_page()
        self.panel.plant_response("/musteriler", drop=True)
        since = self.mark()
        self.env.click_element(main_window, "musteriler", page="/")

        self.wait_for_heading(client, UNREACHABLE)
        self.assertEqual(self.headings(client), [UNREACHABLE])
        self.assertEqual(self.reports("yuklendi", since), [])

        # Only the page's own load gets the answer: the page's checks by itself (HEAD) still fail,
        # so it is the button that opens it.
        self.panel.plant_response("/musteriler", body=page("Müşteriler"), method="GET")
        since = self.mark()
        self.press(client, RETRY)
        self.wait_for_load("/musteriler", since, "tekrar denenince müşteriler açılsın")

    def test_unreachable_page_opens_by_itself_once_the_address_answers(self):
        # The machine stays online all along: only the panel came back.
        client, main_window = self.start_on_links_page()
        self.panel.plant_response("/musteriler", drop=True)
        self.env.click_element(main_window, "musteriler", page="/")
        self.wait_for_heading(client, UNREACHABLE)
        # The page asks the address again by itself; while it still ends its connections, the
        # page stays and nothing loads.
        since = self.mark()
        self.panel.wait_for_request("/musteriler", method="HEAD", since=since)
        self.assertEqual(self.headings(client), [UNREACHABLE])

        self.panel.plant_response("/musteriler", body=page("Müşteriler"))
        since = self.mark()
        loaded = self.wait_for_load("/musteriler", since, "panel yanıt verince müşteriler kendiliğinden açılsın")
        self.assertEqual(loaded["uzunluk"], 2)
        self.assertNotIn(UNREACHABLE, self.headings(client))

    def test_panel_out_of_reach_at_start_leaves_no_start_page_behind(self):
        self.panel.plant_response("/", drop=True)
        client, main_window = self.launch_client()
        self.wait_for_heading(client, UNREACHABLE)
        self.assertEqual(self.buttons(client), [RETRY])

        self.panel.plant_response("/", body=page("Pano"), method="GET")
        since = self.mark()
        self.press(client, RETRY)
        loaded = self.wait_for_load("/", since, "tekrar denenince pano açılsın")
        # Neither the start page nor the failure page stayed in the history.
        self.assertEqual(loaded["uzunluk"], 1)


class NetworkProcessCrash(RecoveryTest):
    def kill_network_process(self, client):
        network = test_hostile_pages.web_processes(client.pid, "WebKitNetworkPr")
        self.assertTrue(network, "ağ süreci bulunamadı")
        self.kill(network)
        wait_until(lambda: not set(network) & set(test_hostile_pages.web_processes(client.pid, "WebKitNetworkPr")),
                   10, "ağ süreci bitsin")

    def test_the_next_page_loads_after_the_engines_network_process_ended(self):
        # The engine starts a new network process for the next load; the test certificate the
        # client trusts must still be trusted there, or every panel page would be "not secure".
        self.panel.plant_response("/", body=page("Pano", [("musteriler", "/musteriler")]))
        self.panel.plant_response("/musteriler", body=page("Müşteriler"))
        client, main_window = self.launch_client()
        self.wait_for_layout("/", 0)
        self.kill_network_process(client)

        since = self.mark()
        self.env.click_element(main_window, "musteriler", page="/")
        self.wait_for_load("/musteriler", since, "ağ süreci yenilenince müşteriler açılsın")
        self.assertNotIn(INSECURE, self.headings(client))
        self.assertTrue(client.is_running())

    def test_a_retry_after_the_network_process_ended_replaces_the_failure_page(self):
        client, main_window = self.start_on_links_page()
        self.panel.plant_response("/musteriler", drop=True)
        self.env.click_element(main_window, "musteriler", page="/")
        self.wait_for_heading(client, UNREACHABLE)
        self.kill_network_process(client)

        self.panel.plant_response("/musteriler", body=page("Müşteriler"), method="GET")
        since = self.mark()
        self.press(client, RETRY)
        loaded = self.wait_for_load("/musteriler", since, "tekrar denenince müşteriler açılsın")
        # The failure page gave way: the history holds the root and this page only.
        self.assertEqual(loaded["uzunluk"], 2)
        self.assertNotIn(INSECURE, self.headings(client))


class CertificateFailure(RecoveryTest):
    def start_server_with_certificate_for_another_name(self):
        """A panel server on another port of the panel host whose certificate names another
        host (made here with openssl): returns the port and the control socket."""
        folder = os.path.join(self.env.temp_dir, "yanlis-sertifika")
        os.makedirs(folder)
        certificate, key = os.path.join(folder, "sertifika.pem"), os.path.join(folder, "anahtar.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=baska.example", "-addext", "subjectAltName=DNS:baska.example",
                        "-keyout", key, "-out", certificate], check=True, capture_output=True)
        # The panel host has both loopback addresses: the server listens on both, so that the
        # only failure the client can meet is the certificate (a refused address tried first
        # would otherwise compete with it).
        with socket.socket(socket.AF_INET6) as s:
            s.bind(("::1", 0))
            port = s.getsockname()[1]
        control, ready = os.path.join(folder, "denetim.sock"), os.path.join(folder, "hazir")
        process = self.env.processes.start("yanlis-sertifika", [
            PYTHON, SERVER, "--certificate", certificate, "--key", key, "--port", str(port),
            "--address", "127.0.0.1", "--address", "::1", "--control", control, "--ready", ready, "--quiet"],
            self.env.base_env)
        wait_until(lambda: os.path.exists(ready) or process.exit_code is not None, 20, "sunucu dinlesin")
        self.assertIsNone(process.exit_code, process.stderr())
        return port, control

    def served(self, control):
        result = subprocess.run(["curl", "-sS", "--unix-socket", control, "http://panel.localhost/__kayit"],
                                capture_output=True, text=True, check=True)
        return result.stdout

    def test_wrong_certificate_gets_its_page_and_nothing_loads(self):
        port, control = self.start_server_with_certificate_for_another_name()
        target = f"https://{self.panel.host}:{port}/musteriler"
        self.panel.plant_response("/", body=page("Pano", [("guvensiz", target)]))
        client, main_window = self.launch_client()
        self.wait_for_layout("/", 0)
        since = self.mark()
        self.env.click_element(main_window, "guvensiz", page="/")

        self.wait_for_heading(client, INSECURE)
        self.assertEqual(self.headings(client), [INSECURE])
        # No way past it, and it doesn't try again by itself, not even when the route returns.
        self.assertEqual(self.buttons(client), [])
        self.env.online(False)
        self.env.online(True)
        stays_true(lambda: self.headings(client) == [INSECURE], 6, "güvensiz sayfası yerinde kalsın")
        self.assertEqual(self.served(control).strip(), "[]")
        self.assertEqual(self.reports("yuklendi", since), [])
        self.assertEqual(self.env.opened_urls(), [])


if __name__ == "__main__":
    import unittest
    unittest.main()
