"""The harness itself: every GUI test's "nothing was opened", "no notification", "offline" and
"the page was requested" rests on these recorders and switches really seeing what happens.
A stand-in GTK program plays the client here."""

import json
import os
import signal
import subprocess
import tempfile
import unittest

from harness import Env, EnvTest, wait_until, test_record

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE_APP = os.path.join(HERE, "sample_app.py")
PYTHON = "/usr/bin/python3"

NETWORK_PROBE = ("import gi; gi.require_version('Gio', '2.0'); from gi.repository import Gio;"
               "print(Gio.NetworkMonitor.get_default().get_network_available())")


class PanelServer(EnvTest):
    def test_sections_are_turkish_and_search_field_is_marked(self):
        panel = self.env.panel
        rows = [
            ("/", "Yaklaşan yenilemeler"),
            ("/musteriler", "data-search"),
            ("/musteriler/yeni", "Yeni müşteri"),
            ("/policeler", "Poliçeler"),
            ("/policeler?durum=yaklasan", "Yaklaşan yenilemeler"),
            ("/policeler/yeni", "Yeni poliçe"),
            ("/notlar", "Notlar"),
            ("/ayarlar", "Ayarlar"),
        ]
        for path, expected in rows:
            with self.subTest(path=path):
                r = panel.curl(path, "-w", "\n%{http_code}")
                body, _, code = r.stdout.decode("utf-8").rpartition("\n")
                self.assertEqual(code, "200", r.stderr)
                self.assertIn(expected, body)
        record = panel.record()
        self.assertEqual([k["yol"] for k in record], [y for y, _ in rows])
        self.assertTrue(all(k["host"] == f"{panel.host}:{panel.port}" for k in record))

    def test_upcoming_filter_shows_only_upcoming(self):
        all_page = self.env.panel.curl("/policeler").stdout.decode()
        upcoming = self.env.panel.curl("/policeler?durum=yaklasan").stdout.decode()
        self.assertIn('class="aktif"', all_page)
        self.assertNotIn('class="aktif"', upcoming)
        self.assertIn('class="yaklasan"', upcoming)

    def test_planted_response_is_served_as_many_times_as_set(self):
        panel = self.env.panel
        panel.plant_response("/guncelleme.json", body='{"version": "9.9.9"}', times=1,
                        headers={"Content-Type": "application/json"})
        url = panel.update_url
        argv = ["curl", "-sS", "--cacert", panel.certificate, "-w", "\n%{http_code}", url]
        first = subprocess.run(argv, capture_output=True, text=True, timeout=60)
        second = subprocess.run(argv, capture_output=True, text=True, timeout=60)
        self.assertEqual(first.stdout, '{"version": "9.9.9"}\n200')
        # Without a planted manifest the update server says "no update".
        self.assertEqual(second.stdout, "\n204")

    def test_file_in_update_dir_is_served_at_its_path(self):
        panel = self.env.panel
        panel.put_file("paketler/morvellan-3.2.0.tar.gz", b"\x1f\x8b paket")
        r = subprocess.run(["curl", "-sS", "--cacert", panel.certificate,
                            f"https://localhost:{panel.update_port}/paketler/morvellan-3.2.0.tar.gz"],
                           capture_output=True, timeout=60)
        self.assertEqual(r.stdout, b"\x1f\x8b paket")

    def test_partial_download_is_really_cut_off(self):
        r = self.env.panel.curl("/indir/yarim.pdf?boyut=262144&kes=16384", "-o", "/dev/null",
                                  "-w", "%{size_download}")
        self.assertNotEqual(r.returncode, 0)
        self.assertEqual(r.stdout, b"16384")

    def test_attachment_file_name_is_utf8(self):
        r = self.env.panel.curl("/indir/police?ek=poli%C3%A7e%20%C3%B6zeti.pdf", "-D", "-",
                                  "-o", "/dev/null")
        self.assertIn("filename*=UTF-8''poli%C3%A7e%20%C3%B6zeti.pdf", r.stdout.decode())

    def test_redirect_to_another_host(self):
        r = self.env.panel.curl("/yonlendir", "-D", "-", "-o", "/dev/null")
        self.assertIn(f"Location: https://localhost:{self.env.panel.port}/disarida",
                      r.stdout.decode())


class Recorders(EnvTest):
    def test_default_handler_records_every_scheme(self):
        addresses = ["https://www.morvellan.com.tr/", "http://panel.localhost:47443/x?y=1",
                    "mailto:destek@morvellan.com.tr", "tel:+905324112018", "sms:+905324112018"]
        env = self.env.client_env()
        for url in addresses:
            r = subprocess.run(["gio", "open", url], env=env, capture_output=True, text=True,
                               timeout=60)
            self.assertEqual(r.returncode, 0, r.stderr)
        wait_until(lambda: len(self.env.opened_urls()) == len(addresses), 20, "beş adres")
        self.assertCountEqual(self.env.opened_urls(), addresses)

    def test_gnotification_is_recorded(self):
        s = self.env.start_client(args=[SAMPLE_APP, "notification", "İndirme tamamlandı",
                                                  "rapor.pdf İndirilenler klasörüne kaydedildi."],
                                      path=PYTHON)
        b = self.env.wait_for_notification(lambda b: b["summary"] == "İndirme tamamlandı")
        self.assertEqual(b["body"], "rapor.pdf İndirilenler klasörüne kaydedildi.")
        self.assertEqual(s.wait_for_exit(20), 0)

    def test_downloads_dir_is_announced_via_xdg(self):
        script = ("import gi; gi.require_version('GLib', '2.0'); from gi.repository import GLib;"
                 "print(GLib.get_user_special_dir(GLib.UserDirectory.DIRECTORY_DOWNLOAD))")
        r = subprocess.run([PYTHON, "-c", script], env=self.env.client_env(), capture_output=True,
                           text=True, timeout=60)
        self.assertEqual(r.stdout.strip(), self.env.downloads_dir)

    def test_env_does_not_carry_machine_settings(self):
        env = self.env.client_env()
        self.assertNotEqual(env["DBUS_SESSION_BUS_ADDRESS"], os.environ.get("DBUS_SESSION_BUS_ADDRESS"))
        self.assertTrue(env["HOME"].startswith(self.env.temp_dir))
        self.assertIn("/usr/share", env["XDG_DATA_DIRS"].split(":"))
        for name in ("GTK_THEME", "XDG_CURRENT_DESKTOP", "http_proxy", "https_proxy", "WAYLAND_DISPLAY"):
            self.assertNotIn(name, env)
        # Nothing is activated on the private bus: no portal, no notification daemon of the machine.
        r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                            "/org/freedesktop/DBus", "org.freedesktop.DBus.ListActivatableNames"],
                           env=env, capture_output=True, text=True, timeout=60)
        self.assertNotIn("portal", r.stdout)
        self.assertNotIn("org.gtk.Notifications", r.stdout)


class Network(EnvTest):
    def _probe_network(self):
        r = subprocess.run([PYTHON, "-c", NETWORK_PROBE], env=self.env.client_env(),
                           capture_output=True, text=True, timeout=60)
        return r.stdout.strip()

    def test_default_route_decides_online_state(self):
        if self.env.net is None:
            self.skipTest("ağ alanı kurulamadı")
        self.assertEqual(self._probe_network(), "True")
        self.env.online(False)
        self.assertEqual(self._probe_network(), "False")
        # Offline or not, the panel on loopback answers.
        self.assertEqual(self.env.panel.curl("/", "-o", "/dev/null", "-w", "%{http_code}").stdout, b"200")
        self.env.online(True)
        self.assertEqual(self._probe_network(), "True")


class StartsOffline(EnvTest):
    online = False

    def test_starts_offline(self):
        r = subprocess.run([PYTHON, "-c", NETWORK_PROBE], env=self.env.client_env(),
                           capture_output=True, text=True, timeout=60)
        self.assertEqual(r.stdout.strip(), "False")


class Windows(EnvTest):
    accessibility = True

    def _start(self, role="deneme"):
        s = self.env.start_client(args=[SAMPLE_APP, "window", role], path=PYTHON)
        return s, s.wait_for_window(role)

    def test_window_info(self):
        s, p = self._start("p-7")
        self.assertEqual(p.title, "Örnek")
        self.assertEqual(p.size, (640, 480))
        self.assertEqual(p.min_size, (300, 200))
        self.assertEqual(p.pid, s.pid)
        self.assertEqual(self.env.display.window_icon(p.xid), [(16, 16, [0xFFFF0000] * 256)])

    def test_minimize_and_close(self):
        s, p = self._start()
        self.env.display.minimize(p.xid)
        wait_until(lambda: s.window("deneme").iconified, 10, "simge durumu")
        self.assertFalse(s.window("deneme").mapped)
        self.env.display.close(p.xid)
        self.assertEqual(s.wait_for_exit(10), 0)

    def test_keyboard_layout_changes_keys(self):
        s, p = self._start()
        for layout, expected in (("us", "I"), ("tr", "İ")):
            with self.subTest(layout=layout):
                self.env.keyboard_layout(layout)
                self.env.key("ctrl+a", "BackSpace", "shift+i", "Return", window=p)
                wait_until(lambda: f"text:{expected}" in s.stdout().splitlines(), 10, f"{layout} düzeni")

    def test_button_is_pressed_via_accessibility(self):
        s, _ = self._start()
        self.env.do_accessible_action(s, role="push button", name="Tamam")
        wait_until(lambda: "clicked" in s.stdout().splitlines(), 10, "tıklama")

    def test_screenshot(self):
        self._start()
        path = self.env.screenshot("duzenek")
        with open(path, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")


class ClicksInClient(EnvTest):
    """Pointer clicks on page elements land where the page says they are (the web view sits
    below the menu bar, so an offset error would hit the wrong element or nothing)."""

    def test_page_element_is_clicked_with_pointer(self):
        self.env.panel.report_layout()
        client, main_window = self.launch_client()
        self.env.panel.wait_for_request("/")
        for page, item, target in (("/", "menu-musteriler", "/musteriler"),
                                  ("/musteriler", "menu-notlar", "/notlar"),
                                  ("/notlar", "menu-yaklasan", "/policeler?durum=yaklasan")):
            with self.subTest(item=item):
                once = len(self.env.panel.record())
                self.env.click_element(main_window, item, page=page)
                self.assertEqual(self.env.panel.wait_for_request(target, since=once)["yol"], target)


class Shutdown(unittest.TestCase):
    def test_close_leaves_no_process_or_network_namespace(self):
        net_before = os.readlink("/proc/self/ns/net")
        env = Env("kapatma", accessibility=True)
        try:
            s = env.start_client(args=[SAMPLE_APP, "window", "deneme"], path=PYTHON)
            s.wait_for_window("deneme")
            pids = [x.pid for x in env.processes.processes]
            temp_dir = env.temp_dir
        finally:
            self.assertEqual(env.close(), [])
        for pid in pids:
            with self.subTest(pid=pid):
                self.assertFalse(os.path.exists(f"/proc/{pid}"), f"{pid} hâlâ var")
        self.assertEqual(os.readlink("/proc/self/ns/net"), net_before)
        self.assertFalse(os.path.exists(temp_dir))

    def test_setup_failing_halfway_still_cleans_up(self):
        # A panel that can't start (its port is taken inside the namespace) fails set-up; what
        # was started before must still be stopped.
        record = test_record()
        previous = set(os.listdir("/proc"))
        old_record = os.environ.get("MORVELLAN_RECORD")
        broken = json.loads(json.dumps({k: v for k, v in record.items() if not k.startswith("_")}))
        broken["testCertificate"] = "/var/empty/morvellan-yok.crt"
        dir_path = tempfile.mkdtemp(prefix="morvellan-duzenek-")
        path = os.path.join(dir_path, "test.json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(broken, f)
        os.environ["MORVELLAN_RECORD"] = path
        try:
            with self.assertRaises(RuntimeError):
                Env("yarida")
        finally:
            os.unlink(path)
            os.rmdir(dir_path)
            if old_record is None:
                os.environ.pop("MORVELLAN_RECORD", None)
            else:
                os.environ["MORVELLAN_RECORD"] = old_record
        remaining = [p for p in set(os.listdir("/proc")) - previous
                 if p.isdigit() and int(p) != os.getpid() and _is_my_child(int(p))]
        self.assertEqual(remaining, [])


class InterruptedRun(unittest.TestCase):
    """A run stopped from outside (Ctrl+C, SIGTERM from a time-out) still stops what it started."""

    SCRIPT = ("import json, sys, threading; from harness import Env; o = Env('kesilen');"
             "print(json.dumps([s.pid for s in o.processes.processes]), flush=True);"
             "threading.Event().wait()")

    def _interrupt(self, signal):
        env = dict(os.environ, PYTHONPATH=os.path.dirname(HERE))
        s = subprocess.Popen([PYTHON, "-c", self.SCRIPT], env=env, stdout=subprocess.PIPE, text=True)
        try:
            pids = json.loads(s.stdout.readline())
            self.assertTrue(pids)
            s.send_signal(signal)
            s.wait(60)
        finally:
            if s.poll() is None:
                s.kill()
                s.wait()
        wait_until(lambda: not any(os.path.exists(f"/proc/{p}") for p in pids), 10, "süreçler bitsin")

    def test_sigterm(self):
        self._interrupt(signal.SIGTERM)

    def test_ctrl_c(self):
        self._interrupt(signal.SIGINT)


def _is_my_child(pid):
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            return int(f.read().rsplit(b")", 1)[1].split()[1]) == os.getpid()
    except OSError:
        return False


if __name__ == "__main__":
    unittest.main()
