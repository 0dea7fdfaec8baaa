"""The application shell in the real client: one instance per user, the main window's fixed
title and sizes, window state kept across runs, how the process ends, and the fatal start."""

import json
import os
import signal
import unittest

from harness import EnvTest, wait_until, stays_true

APP_ID = "com.tessaro.morvellan"
MAIN_SIZE = (1320, 840)
MIN_SIZE = (900, 600)


class SingleInstance(EnvTest):
    def test_second_launch_exits_0_without_a_window(self):
        first, main_window = self.launch_client()
        self.env.panel.wait_for_request("/")
        second = self.env.start_client()
        self.assertEqual(second.wait_for_exit(10), 0)
        self.assertTrue(first.is_running())
        stays_true(lambda: self.env.display.client_windows() == [main_window.xid], 1.5,
                "ilk örneğin tek penceresi kalsın")
        self.assertEqual(second.stdout() + second.stderr(), "")

    def test_second_launch_ignores_arguments(self):
        first, main_window = self.launch_client()
        self.env.panel.wait_for_request("/")
        once = len(self.env.panel.record())
        second = self.env.start_client(
            args=[self.env.panel.url("/notlar"), "/etc/hostname"])
        self.assertEqual(second.wait_for_exit(10), 0)
        stays_true(lambda: self.env.display.client_windows() == [main_window.xid], 1.5,
                "yeni pencere açılmasın")
        self.assertEqual(self.env.panel.requests("/notlar", since=once), [])
        self.assertEqual(self.env.opened_urls(), [])

    def test_second_launch_restores_minimized_main_window(self):
        first, main_window = self.launch_client()
        self.env.display.minimize(main_window.xid)
        wait_until(lambda: first.window("main").iconified, 10, "ana pencere simge durumuna")
        second = self.env.start_client()
        self.assertEqual(second.wait_for_exit(10), 0)
        p = first.wait_for_window("main", condition=lambda p: p.mapped and not p.iconified, seconds=10)
        self.assertEqual(p.wm_state, "Normal")
        self.assertNotIn("_NET_WM_STATE_HIDDEN", p.net_wm_state)
        wait_until(lambda: self.env.display.focused_window() == main_window.xid, 10, "ana pencere öne gelsin")

    def test_second_launch_changes_nothing_while_main_window_is_closed(self):
        first, main_window = self.launch_client()
        self.env.key("ctrl+n", window=main_window)
        p1 = first.wait_for_window("p-1")
        self.env.display.close(main_window.xid)
        first.wait_for_window_gone("main")
        # Closing the main window while another is open keeps the program running.
        self.assertTrue(first.is_running())
        once = first.window("p-1")
        second = self.env.start_client()
        self.assertEqual(second.wait_for_exit(10), 0)
        stays_true(lambda: self.env.display.client_windows() == [p1.xid]
                and first.window("p-1") == once, 1.5, "ekranda hiçbir şey değişmesin")

    def test_second_launch_exits_0_without_session_bus(self):
        no_bus_env = {"DBUS_SESSION_BUS_ADDRESS": f"unix:path={self.env.temp_dir}/veri-yolu-yok"}
        first, main_window = self.launch_client(env_extra=no_bus_env)
        second = self.env.start_client(env_extra=no_bus_env)
        self.assertEqual(second.wait_for_exit(10), 0)
        self.assertTrue(first.is_running())
        stays_true(lambda: self.env.display.client_windows() == [main_window.xid], 1.5,
                "yeni pencere açılmasın")


class MainWindow(EnvTest):
    def test_title_and_content_size(self):
        client, main_window = self.launch_client()
        self.assertEqual(main_window.title, "Morvellan")
        self.assertEqual(main_window.size, MAIN_SIZE)
        self.assertEqual([p.role for p in client.windows()], ["main"])
        self.assertFalse(main_window.maximized or main_window.fullscreen or main_window.iconified)

    def test_does_not_shrink_below_min_size(self):
        client, main_window = self.launch_client()
        self.assertEqual(main_window.min_size, MIN_SIZE)
        self.env.display.resize(main_window.xid, 500, 400)
        wait_until(lambda: client.window("main").size != MAIN_SIZE, 10, "boyut değişsin")
        self.assertEqual(client.window("main").size, MIN_SIZE)
        # Above the minimum the size the user asks for is taken as it is.
        self.env.display.resize(main_window.xid, 1000, 700)
        wait_until(lambda: client.window("main").size == (1000, 700), 10, "1000x700")


class ProcessExit(EnvTest):
    def _state_file(self):
        return os.path.join(self.env.xdg_config, APP_ID, "pencere-durumu.json")

    def test_exits_0_when_last_window_closes(self):
        client, main_window = self.launch_client()
        self.env.panel.wait_for_request("/")
        self.env.display.close(main_window.xid)
        self.assertEqual(client.wait_for_exit(15), 0)
        self.assertTrue(os.path.exists(self._state_file()))

    def test_normal_run_writes_nothing_to_standard_streams(self):
        client, main_window = self.launch_client()
        self.env.panel.wait_for_request("/")
        self.env.panel.wait_for_request("/statik/panel.js")
        self.env.display.close(main_window.xid)
        self.assertEqual(client.wait_for_exit(15), 0)
        self.assertEqual(client.stdout(), "")
        self.assertEqual(client.stderr(), "")

    def test_sigterm_saves_state_and_exits_0(self):
        self.env.panel.report_layout()
        client, main_window = self.launch_client()
        first = self.env.wait_for_page_size(MAIN_SIZE[0])
        self._move_and_resize(client, main_window, (140, 90), (1000, 700))
        # The signal overtakes X events: send it once the client itself has the new size.
        self.env.wait_for_page_size(1000, first["yukseklik"] - (MAIN_SIZE[1] - 700))
        client.signal(signal.SIGTERM)
        self.assertEqual(client.wait_for_exit(15), 0)
        self.assertEqual(client.stderr(), "")
        relaunched, p = self.launch_client()
        self.assertEqual((p.frame_position, p.size), ((140, 90), (1000, 700)))

    def _move_and_resize(self, client, window, position, size):
        self.env.display.move(window.xid, *position)
        self.env.display.resize(window.xid, *size)
        wait_until(lambda: (client.window(window.role).frame_position, client.window(window.role).size)
              == (position, size), 10, f"{window.role} {position} {size}")


class WindowState(EnvTest):
    """What the user did to a window comes back with the window of the same label."""

    def _one_run(self, role, change):
        """One run: open `role`, change it with `change`, close the program by closing its
        windows; returns what the window looked like before closing."""
        client, main_window = self.launch_client()
        p = main_window
        if role != "main":
            self.env.key("ctrl+n", window=main_window)
            p = client.wait_for_window(role)
        expected = change(client, p)
        for window in client.windows():
            self.env.display.close(window.xid)
        self.assertEqual(client.wait_for_exit(15), 0)
        return expected

    def _geometry_change(self, position, size):
        def change(client, p):
            self.env.display.move(p.xid, *position)
            self.env.display.resize(p.xid, *size)
            return wait_until(lambda: (lambda q: q if (q.frame_position, q.size) == (position, size) else None)(
                client.window(p.role)), 10, f"{p.role} {position} {size}")
        return change

    def _maximize(self, client, p):
        self.env.display.change_state(p.xid, add=("maximized_vert", "maximized_horz"))
        return wait_until(lambda: (lambda q: q if q.maximized else None)(client.window(p.role)), 10,
                     "büyütülsün")

    def test_main_window_position_and_size_come_back(self):
        self._one_run("main", self._geometry_change((120, 70), (1000, 700)))
        client, main_window = self.launch_client()
        self.assertEqual((main_window.frame_position, main_window.size), ((120, 70), (1000, 700)))

    def test_maximized_main_window_opens_maximized(self):
        self._one_run("main", self._maximize)
        client, main_window = self.launch_client()
        wait_until(lambda: client.window("main").maximized, 10, "büyütülmüş açılsın")

    def test_p1_state_comes_back_on_next_run(self):
        self._one_run("p-1", self._geometry_change((200, 150), (1000, 650)))
        client, main_window = self.launch_client()
        # main was never resized: it keeps the default size.
        self.assertEqual(main_window.size, MAIN_SIZE)
        self.env.key("ctrl+n", window=main_window)
        p1 = client.wait_for_window("p-1")
        self.assertEqual((p1.frame_position, p1.size), ((200, 150), (1000, 650)))
        self.env.key("ctrl+n", window=main_window)
        p2 = client.wait_for_window("p-2")
        self.assertEqual(p2.size, MAIN_SIZE)

    def test_corrupt_state_file_opens_at_default_size(self):
        path = os.path.join(self.env.xdg_config, APP_ID, "pencere-durumu.json")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        rows = [
            b"{ bozuk",
            b"\xff\xfe\x00",
            json.dumps({"main": {"genislik": -5, "yukseklik": 10 ** 12}}).encode(),
            json.dumps({"main": "metin"}).encode(),
            json.dumps([1, 2, 3]).encode(),
        ]
        for content in rows:
            with self.subTest(content=content):
                with open(path, "wb") as f:
                    f.write(content)
                client, main_window = self.launch_client()
                self.assertEqual(main_window.size, MAIN_SIZE)
                self.env.display.close(main_window.xid)
                self.assertEqual(client.wait_for_exit(15), 0)
                self.assertEqual(client.stderr(), "")


class UnstartableShell(EnvTest):
    def test_without_display_writes_report_and_aborts(self):
        client = self.env.start_client(env_unset=("DISPLAY",))
        code = client.wait_for_exit(15)
        self.assertEqual(code, -signal.SIGABRT)
        error = client.stderr()
        self.assertTrue(error.startswith("Morvellan başlatılamadı: "), error)
        self.assertGreater(len(error.strip()), len("Morvellan başlatılamadı:"))
        self.assertEqual(client.stdout(), "")
        self.assertEqual(self.env.display.client_windows(), [])


if __name__ == "__main__":
    unittest.main()
