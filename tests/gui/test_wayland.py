"""The real client in a Wayland session: weston's headless compositor and no X display at all.
It starts natively on the panel, pages' commands and downloads reach the desktop, a second launch
hands over to the running instance (with its activation token), menu items act, and the window
placement keeps what a compositor lets a client have (size, maximised) while the position saved
in an X11 session stays for the next one.

The headless compositor has no input devices: menu items are chosen over the accessibility bus,
and windows are told apart by the compositor's scene graph, where they carry no label."""

import json
import os
import re
import signal
import unittest

from harness import EnvTest, wait_until, stays_true
from test_bridge import page
from test_downloads import NOTIFICATION_TITLE, BODY_SUFFIX, pattern

APP_ID = "com.tessaro.morvellan"
MAIN_SIZE = (1320, 840)

# What GTK says about the test's desktop, not about the client: the headless compositor has no
# seat, the test's bus runs no desktop portal (on purpose, see dbus-session.conf), and GTK's
# accessible menu items, chosen without their menu ever shown, look for a menu window that
# Wayland never made. A sandboxed web process (pid 2 in its namespace) whose D-Bus peer has
# already gone can say it couldn't send its credentials (the engine's; seen once in a loaded run).
SESSION_NOISE = [re.compile(p) for p in (
    r"^\*\* \(process:2\): WARNING \*\*: [\d:.]+: Error writing credentials to socket: Socket is already closed$",
    r"^\(.*\): Gdk-CRITICAL \*\*: [\d:.]+: gdk_seat_get_keyboard: assertion 'GDK_IS_SEAT \(seat\)' failed$",
    r"^\(.*\): Gdk-WARNING \*\*: [\d:.]+: Failed to read portal settings: .*"
    r"org\.freedesktop\.portal\.Desktop was not provided by any \.service files$",
    r"^\(.*\): Gdk-CRITICAL \*\*: [\d:.]+: gdk_window_get_window_type: assertion 'GDK_IS_WINDOW \(window\)' failed$",
    r"^\(.*\): GLib-GObject-WARNING \*\*: [\d:.]+: invalid cast from 'GtkToplevelAccessible' to 'GtkAccessible'$",
    r"^\(.*\): Gtk-CRITICAL \*\*: [\d:.]+: gtk_accessible_get_widget: assertion 'GTK_IS_ACCESSIBLE \(accessible\)' failed$",
)]


def without_session_noise(text):
    lines = [s for s in text.splitlines()
             if s.strip() and not any(p.match(s) for p in SESSION_NOISE)]
    return "\n".join(lines)


class WaylandTest(EnvTest):
    maxDiff = None
    session = "wayland"
    accessibility = True

    def setUp(self):
        super().setUp()
        self.state_file = os.path.join(self.env.xdg_config, APP_ID, "pencere-durumu.json")

    def assert_no_output(self, client):
        self.assertEqual(client.stdout(), "")
        self.assertEqual(without_session_noise(client.stderr()), "")

    def launch(self, **options):
        """Starts the client; returns it and its first window as the compositor shows it."""
        self.assertNotIn("DISPLAY", self.env.client_env())
        client = self.env.start_client(**options)
        return client, self.wait_for_windows(client, 1)[0]

    def wait_for_windows(self, client, count, seconds=30):
        def windows():
            if not client.is_running():
                raise AssertionError(f"istemci bitti ({client.exit_code}); stderr: {client.stderr()[-2000:]}")
            found = self.env.display.windows(pid=client.pid)
            return found if len(found) == count else None
        return wait_until(windows, seconds, f"{count} pencere")

    def quit(self, client):
        """Ends the program as logging out does (windows are recorded, the store written): the
        compositor's close button needs a pointer. Whatever the test did, the client has written
        nothing to its standard streams."""
        self.assert_no_output(client)
        client.signal(signal.SIGTERM)
        self.assertEqual(client.wait_for_exit(15), 0)

    def saved_state(self):
        with open(self.state_file, encoding="utf-8") as f:
            return json.load(f)

    def seed_state(self, state):
        os.makedirs(os.path.dirname(self.state_file), exist_ok=True)
        with open(self.state_file, "w", encoding="utf-8") as f:
            json.dump(state, f)


class Start(WaylandTest):
    def test_starts_natively_on_the_panel(self):
        client, window = self.launch()
        self.env.panel.wait_for_request("/")
        self.env.panel.wait_for_request("/statik/panel.js")
        self.assertEqual(window.title, "Morvellan")
        self.quit(client)


class DesktopCommands(WaylandTest):
    def test_page_command_shows_a_notification(self):
        script = """
(async () => {
  await report(await attempt("bildir", "bildir", {baslik: "Yenileme hatırlatması",
                                                  metin: "Ayşe Yılmaz'ın kasko poliçesi 14 Ocak'ta bitiyor."}));
})();
"""
        self.env.panel.plant_response("/", body=page("<h1>Komutlar</h1>", script),
                                      headers={"Content-Type": "text/html; charset=utf-8"})
        client, _ = self.launch()
        s = self.env.panel.wait_for_result(lambda s: s.get("etiket") == "bildir")
        self.assertEqual(s["sonuc"], "tamam", s)
        b = self.env.wait_for_notification(lambda b: b["summary"] == "Yenileme hatırlatması")
        self.assertEqual(b["body"], "Ayşe Yılmaz'ın kasko poliçesi 14 Ocak'ta bitiyor.")
        self.quit(client)

    def test_download_lands_in_downloads_and_is_announced(self):
        name = "poliçe özeti.pdf"
        panel = self.env.panel
        panel.redirect("/", panel.url("/indir/police?ek=poli%C3%A7e%20%C3%B6zeti.pdf"), times=1)
        client, _ = self.launch()
        b = self.env.wait_for_notification(lambda b: b["summary"] == NOTIFICATION_TITLE)
        self.assertEqual(b["body"], name + BODY_SUFFIX)
        with open(os.path.join(self.env.downloads_dir, name), "rb") as f:
            self.assertEqual(f.read(), pattern("police"))
        self.assertEqual(self.env.downloaded_files(), [name])
        self.quit(client)


class SecondLaunch(WaylandTest):
    def _watch_hand_overs(self):
        """Records the command lines handed to the running instance on the session bus."""
        return self.env.processes.start(
            "dbus-monitor", ["dbus-monitor", "--session",
                             "type='method_call',interface='org.gtk.Application',member='CommandLine'"],
            self.env.base_env)

    def test_second_launch_hands_over_its_activation_token_and_opens_no_window(self):
        first, window = self.launch()
        self.env.panel.wait_for_request("/")
        monitor = self._watch_hand_overs()
        wait_until(lambda: "NameAcquired" in monitor.stdout() or "member=" in monitor.stdout(), 10,
                   "dbus-monitor")
        # As a Wayland launcher starts a program: the token in XDG_ACTIVATION_TOKEN only.
        second = self.env.start_client(env_extra={"XDG_ACTIVATION_TOKEN": "morvellan-deneme-belirteci"},
                                       env_unset=("DESKTOP_STARTUP_ID",))
        self.assertEqual(second.wait_for_exit(10), 0)
        self.assert_no_output(second)
        handed = wait_until(lambda: "CommandLine" in monitor.stdout() and monitor.stdout(), 10,
                            "devir çağrısı")
        self.assertRegex(handed, r'string "desktop-startup-id"\s+variant\s+string "morvellan-deneme-belirteci"')
        self.assertTrue(first.is_running())
        stays_true(lambda: [t.surface for t in self.env.display.windows(pid=first.pid)] == [window.surface], 1.5,
                   "ilk örneğin tek penceresi kalsın")
        self.assertEqual(self.env.display.windows(pid=second.pid), [])
        # The running instance is still at work after the hand-over.
        since = len(self.env.panel.record())
        self.env.choose_menu_item(first, "Görünüm", "Yenile")
        self.env.panel.wait_for_request("/", since=since)
        self.quit(first)


class MenuAction(WaylandTest):
    def test_new_window_from_the_menu(self):
        client, main_window = self.launch()
        self.env.panel.wait_for_request("/")
        since = len(self.env.panel.record())
        self.env.choose_menu_item(client, "Dosya", "Yeni Pencere")
        windows = self.wait_for_windows(client, 2)
        new = [t for t in windows if t.surface != main_window.surface]
        self.assertEqual([t.title for t in new], ["Morvellan"])
        self.env.panel.wait_for_request("/", since=since)
        self.quit(client)
        self.assertEqual(sorted(self.saved_state()), ["main", "p-1"])


class Placement(WaylandTest):
    def test_size_and_maximised_kept_position_of_x11_session_untouched(self):
        # As an X11 session left it: main moved and resized, p-1 elsewhere.
        self.seed_state({
            "main": {"genislik": 1000, "yukseklik": 700, "x": 300, "y": 200, "buyutulmus": False,
                     "gorunur": True, "cerceveli": True, "tam_ekran": False},
            "p-1": {"genislik": 950, "yukseklik": 650, "x": 40, "y": 30, "buyutulmus": False,
                    "gorunur": True, "cerceveli": True, "tam_ekran": False},
        })
        self.env.panel.report_layout()
        client, window = self.launch()
        # The page sees the saved width (the menu bar takes some of the height).
        self.env.wait_for_page_size(1000)
        # Maximised through the window's menu; the compositor gives it the whole output.
        self.env.choose_menu_item(client, "Pencere", "Maximize")
        wait_until(lambda: self.env.display.windows(pid=client.pid)[0].width >= 1920, 10,
                   "ana pencere büyütülsün")
        self.env.choose_menu_item(client, "Dosya", "Yeni Pencere")
        self.env.wait_for_page_size(950)
        self.quit(client)
        state = self.saved_state()
        self.assertEqual(state["main"], {"genislik": 1000, "yukseklik": 700, "x": 300, "y": 200,
                                         "buyutulmus": True, "gorunur": True, "cerceveli": True,
                                         "tam_ekran": False})
        self.assertEqual((state["p-1"]["genislik"], state["p-1"]["yukseklik"], state["p-1"]["x"],
                          state["p-1"]["y"]), (950, 650, 40, 30))

        # The next start opens it maximised again.
        client, window = self.launch()
        wait_until(lambda: self.env.display.windows(pid=client.pid)[0].width >= 1920, 10,
                   "büyütülmüş açılsın")
        self.quit(client)

    def test_nothing_saved_opens_at_the_default_size_and_saves_no_position(self):
        self.env.panel.report_layout()
        client, _ = self.launch()
        self.env.wait_for_page_size(MAIN_SIZE[0])
        self.quit(client)
        main = self.saved_state()["main"]
        self.assertEqual((main["genislik"], main["yukseklik"]), MAIN_SIZE)
        self.assertNotIn("x", main)
        self.assertNotIn("y", main)


if __name__ == "__main__":
    unittest.main()
