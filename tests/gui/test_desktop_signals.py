"""What the client tells the desktop beyond its windows, and what the desktop tells it back: a
click on a "bildir" notification brings the window that asked to the front (or "main" when that
one has gone), and the launcher entry that docks read carries a badge while any window has one."""

import json
import threading
import unittest
import urllib.parse

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from harness import EnvTest, wait_until, stays_true, test_record  # noqa: E402


def calls_page(root, *calls):
    """The bridge page that makes `calls` ((name, args), …) as soon as it loads."""
    spec = [{"ad": name, "argumanlar": args} for name, args in calls]
    return f"{root}/kopru?cagri=" + urllib.parse.quote(json.dumps(spec, ensure_ascii=False))


class LauncherSignals:
    """Every launcher-entry signal on the test's session bus, as a dock hears them."""

    def __init__(self, address):
        self.updates = []
        self.lock = threading.Lock()
        self.context = GLib.MainContext.new()
        self.loop = GLib.MainLoop.new(self.context, False)
        ready = threading.Event()

        def run():
            self.context.push_thread_default()
            flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                     | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
            self.connection = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
            self.connection.signal_subscribe(None, "com.canonical.Unity.LauncherEntry", "Update", None, None,
                                             Gio.DBusSignalFlags.NONE, self._heard)
            ready.set()
            self.loop.run()
            self.connection.close_sync(None)

        self.thread = threading.Thread(target=run, daemon=True)
        self.thread.start()
        if not ready.wait(20):
            raise AssertionError("oturum veri yoluna bağlanılamadı")

    def _heard(self, connection, sender, path, interface, signal, parameters):
        uri, properties = parameters.unpack()
        with self.lock:
            self.updates.append((uri, properties.get("count"), properties.get("count-visible")))

    def heard(self):
        with self.lock:
            return list(self.updates)

    def close(self):
        self.context.invoke_full(GLib.PRIORITY_DEFAULT, self.loop.quit)
        self.thread.join(10)


class NotificationClick(EnvTest):
    def test_click_brings_the_calling_window_forward_and_main_once_it_has_gone(self):
        panel = self.env.panel
        asking = calls_page(panel.root,
                            ("bildir", {"baslik": "Yenileme hatırlatması",
                                        "metin": "Ayşe Yılmaz'ın kasko poliçesi 14 Ocak'ta bitiyor."}),
                            ("bildir", {"baslik": "Ödeme alındı", "metin": ""}))
        # The first window opens a second one, whose page asks for two notifications.
        panel.redirect("/", calls_page(panel.root, ("pencere", {"url": asking})), times=1)
        client, main_window = self.launch_client()
        second = client.wait_for_window("p-1")
        renewal = self.env.wait_for_notification(lambda b: b["summary"] == "Yenileme hatırlatması")
        payment = self.env.wait_for_notification(lambda b: b["summary"] == "Ödeme alındı")
        # The texts are as the page gave them; a click has somewhere to go.
        self.assertEqual(renewal["body"], "Ayşe Yılmaz'ın kasko poliçesi 14 Ocak'ta bitiyor.")
        self.assertEqual(payment["body"], "")
        self.assertIn("default", renewal["actions"])

        self.env.display.present(main_window.xid)
        self.env.click_notification(renewal["id"])
        wait_until(lambda: self.env.display.focused_window() == second.xid, 20, "bildiren pencere öne gelsin")

        # Once that window has gone, a click leads to "main", even from the minimised state.
        self.env.display.minimize(main_window.xid)
        self.env.display.close(second.xid)
        client.wait_for_window_gone("p-1")
        self.env.click_notification(payment["id"])
        wait_until(lambda: self.env.display.focused_window() == main_window.xid, 20, "ana pencere öne gelsin")
        self.assertFalse(client.window("main").iconified)
        self.assertTrue(client.is_running())


class DockBadge(EnvTest):
    def test_launcher_entry_shows_a_badge_while_any_window_has_one(self):
        panel = self.env.panel
        signals = LauncherSignals(self.env.session_bus_address)
        self.addCleanup(signals.close)
        entry = f"application://{test_record()['identifier']}.desktop"

        # The second window switches its badge on as it opens; the first one then too.
        second_page = calls_page(panel.root, ("rozet", {"sayi": 7}))
        panel.redirect("/", calls_page(panel.root, ("pencere", {"url": second_page})), times=1)
        client, main_window = self.launch_client()
        second = client.wait_for_window("p-1")
        wait_until(lambda: (entry, 1, True) in signals.heard(), 20, "rozet rıhtımda görünsün")

        # "Müşteriler" (Ctrl+2) leads the first window to a page that switches its badge on.
        panel.redirect("/musteriler", calls_page(panel.root, ("rozet", {"sayi": 1})), times=1)
        self.env.key("ctrl+2", window=main_window)
        wait_until(lambda: (entry, 2, True) in signals.heard(), 20, "iki pencerenin rozeti sayılsın")

        # A window that closes takes its badge with it; the last one switched off clears the entry.
        self.env.display.close(second.xid)
        client.wait_for_window_gone("p-1")
        wait_until(lambda: signals.heard()[-1] == (entry, 1, True), 20, "kapanan pencerenin rozeti düşsün")
        panel.redirect("/musteriler", calls_page(panel.root, ("rozet", {"sayi": 0})), times=1)
        self.env.key("ctrl+2", window=main_window)
        wait_until(lambda: signals.heard()[-1] == (entry, 0, False), 20, "rozet rıhtımdan kalksın")
        # Only changes are told.
        stays_true(lambda: signals.heard()[-1] == (entry, 0, False), 1.5, "rozet kalkık kalsın")
        counts = [count for _, count, _ in signals.heard()]
        self.assertEqual(counts, [1, 2, 1, 0])


if __name__ == "__main__":
    unittest.main()
