"""What the client tells the desktop beyond its windows, and what the desktop tells it back: a
click on a "bildir" notification brings the window that asked to the front (or "main" when that
one has gone), a click on a download's notification shows the file in the file manager (or opens
its folder), and the launcher entry that docks read carries a badge while any window has one."""

import json
import os
import pathlib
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


class BusThread:
    """A connection of its own to the test's session bus, served by a thread of its own;
    `on_connected(connection)` sets it up there."""

    def __init__(self, address, description):
        self.lock = threading.Lock()
        self.context = GLib.MainContext.new()
        self.loop = GLib.MainLoop.new(self.context, False)
        self.ready = threading.Event()

        def run():
            self.context.push_thread_default()
            flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                     | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
            connection = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
            self.on_connected(connection)
            self.loop.run()
            connection.close_sync(None)

        self.thread = threading.Thread(target=run, daemon=True)
        self.thread.start()
        if not self.ready.wait(20):
            raise AssertionError(description)

    def close(self):
        self.context.invoke_full(GLib.PRIORITY_DEFAULT, self.loop.quit)
        self.thread.join(10)


class LauncherSignals(BusThread):
    """Every launcher-entry signal on the test's session bus, as a dock hears them."""

    def __init__(self, address):
        self.updates = []
        super().__init__(address, "oturum veri yoluna bağlanılamadı")

    def on_connected(self, connection):
        connection.signal_subscribe(None, "com.canonical.Unity.LauncherEntry", "Update", None, None,
                                    Gio.DBusSignalFlags.NONE, self._heard)
        self.ready.set()

    def _heard(self, connection, sender, path, interface, signal, parameters):
        uri, properties = parameters.unpack()
        with self.lock:
            self.updates.append((uri, properties.get("count"), properties.get("count-visible")))

    def heard(self):
        with self.lock:
            return list(self.updates)


FILE_MANAGER_XML = """
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="uris" direction="in"/>
      <arg type="s" name="startup_id" direction="in"/>
    </method>
  </interface>
</node>
"""


class FileManager(BusThread):
    """A file manager on the test's session bus that records what it is asked to show."""

    def __init__(self, address):
        self.shown = []
        super().__init__(address, "dosya yöneticisi adı alınamadı")

    def on_connected(self, connection):
        interface = Gio.DBusNodeInfo.new_for_xml(FILE_MANAGER_XML).interfaces[0]
        connection.register_object("/org/freedesktop/FileManager1", interface, self._call, None, None)
        Gio.bus_own_name_on_connection(connection, "org.freedesktop.FileManager1",
                                       Gio.BusNameOwnerFlags.NONE, lambda *_: self.ready.set(), None)

    def _call(self, connection, sender, path, interface, method, parameters, invocation):
        with self.lock:
            self.shown.append(parameters.unpack()[0])
        invocation.return_value(None)

    def calls(self):
        with self.lock:
            return list(self.shown)


class DownloadNotificationClick(EnvTest):
    def download(self):
        """Downloads a file through the main window; returns its path and its notification."""
        self.env.panel.redirect("/", "/indir/police.pdf?ek=Poliçe.pdf", times=1)
        client, main_window = self.launch_client()
        note = self.env.wait_for_notification(lambda b: b["summary"] == "İndirme tamamlandı")
        files = self.env.downloaded_files()
        self.assertEqual(len(files), 1, files)
        self.assertEqual(note["body"], files[0] + " İndirilenler klasörüne kaydedildi.")
        return client, os.path.join(self.env.downloads_dir, files[0]), note

    def test_click_shows_the_file_in_the_file_manager(self):
        manager = FileManager(self.env.session_bus_address)
        self.addCleanup(manager.close)
        client, path, note = self.download()
        self.env.click_notification(note["id"])
        wait_until(manager.calls, 20, "dosya yöneticisi dosyayı göstersin")
        self.assertEqual(manager.calls(), [[pathlib.Path(path).as_uri()]])
        self.assertEqual(self.env.opened_urls(), [])

    def test_without_a_file_manager_the_folder_opens(self):
        client, path, note = self.download()
        self.env.click_notification(note["id"])
        wait_until(lambda: self.env.opened_urls(), 20, "klasör açılsın")
        # The desktop hands a local folder to its handler as a path (or a file URI).
        opened = [urllib.parse.unquote(u.removeprefix("file://")).rstrip("/") for u in self.env.opened_urls()]
        self.assertEqual(opened, [self.env.downloads_dir])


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
