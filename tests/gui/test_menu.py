"""The application menu in the real client: its shortcuts on the US and Turkish layouts, the
window that page actions work on, zoom, opening the page in the browser, the help items and the
predefined editing and window items."""

import json
import os
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from harness.wait_until import wait_until, stays_true  # noqa: E402
from harness.env import EnvTest  # noqa: E402

PYTHON = "/usr/bin/python3"
SAMPLE_APP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sample_app.py")
APP_ID = "com.tessaro.morvellan"
WIDTH = 1320

# The menu as the user reads it (access-key marks are not shown); "—" is a separator.
MENU = [
    ("Dosya", ["Yeni Pencere", "—", "Yeni Müşteri", "Yeni Poliçe", "—", "Tarayıcıda Aç", "—",
               "Ayarlar\u2026", "—", "Close", "Exit"]),
    ("Düzen", ["Undo", "Redo", "—", "Cut", "Copy", "Paste", "Select All", "—", "Ara"]),
    ("Görünüm", ["Yenile", "Geri", "İleri", "—", "Yakınlaştır", "Uzaklaştır", "Gerçek Boyut"]),
    ("Git", ["Pano", "Müşteriler", "Poliçeler", "Yaklaşan Yenilemeler", "Notlar"]),
    ("Pencere", ["Minimize", "Maximize", "—", "Close"]),
    ("Yardım", ["Morvellan Web Sitesi", "Destek: {email}", "—", "Güncellemeleri denetle\u2026"]),
]

# A panel page that reports every key pressed with Ctrl, and the value of its text field.
KEY_PAGE = """<!doctype html><meta charset="utf-8"><title>Tuşlar</title>
<textarea id="alan" autofocus>abc</textarea>
<script>
var index = 0;
function report(d) { d.sira = index++; fetch("/__sonuc", {method: "POST", body: JSON.stringify(d)}); }
document.addEventListener("keydown", function (e) {
  if (e.ctrlKey && !/^(Control|Shift)/.test(e.code)) report({tur: "tus", kod: e.code, shift: e.shiftKey});
}, true);
document.getElementById("alan").addEventListener("input", function (e) {
  report({tur: "deger", deger: e.target.value});
});
</script>"""


class MenuTest(EnvTest):
    def setUp(self):
        super().setUp()
        self.panel = self.env.panel
        self.root = self.panel.root

    def start_on_panel(self):
        """Starts the client with pages reporting their layout; returns it and its main window
        once the panel root has loaded there."""
        self.panel.report_layout()
        client, main_window = self.launch_client()
        self.wait_for_layout("/")
        return client, main_window

    def index(self):
        """Position in the panel's record: what comes after this is new."""
        return len(self.panel.record())

    def wait_for_layout(self, path, since=0, seconds=30):
        """The layout report of the page at `path` (exact, with query and fragment)."""
        url = self.root + path
        return self.panel.wait_for_result(lambda s: s.get("tur") == "yerlesim" and s["adres"] == url,
                                      since=since, seconds=seconds, description=f"{path} yüklensin")

    def exact_path_requests(self, path, since=0):
        return [k for k in self.panel.record(since) if k["yol"] == path and k["yontem"] == "GET"]

    def wait_for_exact_path(self, path, since=0, seconds=30):
        return wait_until(lambda: self.exact_path_requests(path, since), seconds, f"GET {path}")

    def switch_to_other_app(self):
        """Gives the focus to a window of another program, so no panel window has it."""
        other = self.env.start_client(args=[SAMPLE_APP, "window", "baska"], path=PYTHON)
        p = other.wait_for_window("baska")
        self.env.display.present(p.xid)
        return other


class Shortcuts(MenuTest):
    def test_ctrl_2_opens_in_focused_second_window_not_main(self):
        client, main_window = self.start_on_panel()
        # The main window narrower than a new one: each page's report tells its window apart.
        self.env.display.resize(main_window.xid, 1000, 700)
        wait_until(lambda: client.window("main").size == (1000, 700), 10, "ana pencere 1000x700")
        since = self.index()
        self.env.key("ctrl+n", window=main_window)
        p1 = client.wait_for_window("p-1")
        self.assertEqual(self.wait_for_layout("/", since)["genislik"], WIDTH)

        since = self.index()
        self.env.key("ctrl+2", window=p1)
        self.assertEqual(self.wait_for_layout("/musteriler", since)["genislik"], WIDTH)
        stays_true(lambda: len(self.exact_path_requests("/musteriler", since)) == 1, 1.5,
                "müşteri listesi bir kez, yalnız ikinci pencerede açılsın")
        # The main window still shows the panel root: reloading it asks for "/".
        since = self.index()
        self.env.key("ctrl+r", window=main_window)
        self.assertEqual(self.wait_for_layout("/", since)["genislik"], 1000)

    def test_ctrl_shift_3_upcoming_ctrl_3_policies_on_both_layouts(self):
        client, main_window = self.start_on_panel()
        for layout in ("us", "tr"):
            with self.subTest(layout=layout):
                self.env.keyboard_layout(layout)
                since = self.index()
                self.env.key("ctrl+shift+3", window=main_window)
                self.wait_for_layout("/policeler?durum=yaklasan", since)
                self.assertEqual(self.exact_path_requests("/policeler", since), [])

                since = self.index()
                self.env.key("ctrl+3", window=main_window)
                self.wait_for_layout("/policeler", since)
                self.assertEqual(self.exact_path_requests("/policeler?durum=yaklasan", since), [])

    def test_go_shortcuts(self):
        client, main_window = self.start_on_panel()
        for key, path in (("ctrl+4", "/notlar"), ("ctrl+2", "/musteriler"), ("ctrl+1", "/"),
                         ("ctrl+shift+m", "/musteriler/yeni"), ("ctrl+shift+p", "/policeler/yeni"),
                         ("ctrl+comma", "/ayarlar")):
            with self.subTest(key=key):
                since = self.index()
                self.env.key(key, window=main_window)
                self.wait_for_layout(path, since)

    def test_punctuation_shortcuts_on_turkish_layout(self):
        client, main_window = self.start_on_panel()
        self.env.keyboard_layout("tr")
        # "," has its own key on the Turkish layout.
        since = self.index()
        self.env.key("ctrl+comma", window=main_window)
        self.wait_for_layout("/ayarlar", since)
        # ö sits where US has ",": the US place counts as well.
        since = self.index()
        self.env.key("ctrl+1", "ctrl+odiaeresis", window=main_window)
        self.wait_for_layout("/ayarlar", since)

    def test_zoom_in_six_times_160_percent_actual_size_and_new_window(self):
        client, main_window = self.start_on_panel()
        base = self.wait_for_layout("/")["genislik"]
        self.assertEqual(base, WIDTH)

        def remeasure(*keys):
            since = self.index()
            self.env.key(*keys, "ctrl+r", window=main_window)
            return self.wait_for_layout("/", since)["genislik"]

        # A page at 160 % is 1320 / 1.6 = 825 CSS pixels wide.
        self.assertAlmostEqual(base / remeasure(*["ctrl+equal"] * 6), 1.6, places=2)
        self.assertEqual(remeasure("ctrl+0"), base)
        # Down to 50 % and no further.
        self.assertAlmostEqual(base / remeasure(*["ctrl+minus"] * 7), 0.5, places=2)

        # A new window starts at 100 %; the main window stays at 50 %.
        since = self.index()
        self.env.key("ctrl+n", window=main_window)
        client.wait_for_window("p-1")
        self.assertEqual(self.wait_for_layout("/", since)["genislik"], WIDTH)
        self.assertAlmostEqual(base / remeasure(), 0.5, places=2)

    def test_zoom_in_and_out_on_turkish_layout(self):
        client, main_window = self.start_on_panel()
        self.env.keyboard_layout("tr")

        def remeasure(*keys):
            since = self.index()
            self.env.key(*keys, "ctrl+r", window=main_window)
            return WIDTH / self.wait_for_layout("/", since)["genislik"]

        # "=" is Shift+0 here; "-" has its own key, and the key where US has "-" ("*") counts.
        self.assertAlmostEqual(remeasure("ctrl+shift+0", "ctrl+shift+0"), 1.2, places=2)
        self.assertAlmostEqual(remeasure("ctrl+minus"), 1.1, places=2)
        self.assertAlmostEqual(remeasure("ctrl+asterisk"), 1.0, places=2)
        self.assertAlmostEqual(remeasure("ctrl+shift+0", "ctrl+0"), 1.0, places=2)

    def test_find_focuses_search_field_and_selects_its_content(self):
        client, main_window = self.start_on_panel()
        self.panel.redirect("/musteriler", "/musteriler?ara=Kaya", times=1)
        since = self.index()
        self.env.key("ctrl+2", window=main_window)
        self.wait_for_layout("/musteriler?ara=Kaya", since)
        since = self.index()
        # Typing replaces the selected content of the field, Return sends the form.
        self.env.key("ctrl+f", window=main_window)
        self.env.display.write("Demir")
        self.env.key("Return")
        self.wait_for_exact_path("/musteriler?ara=Demir", since)
        self.assertEqual([k["yol"] for k in self.panel.record(since) if "ara=" in k["yol"]],
                         ["/musteriler?ara=Demir"])

    def test_find_does_nothing_on_page_without_search_field(self):
        client, main_window = self.start_on_panel()
        since = self.index()
        self.env.key("ctrl+f", window=main_window)
        self.env.display.write("Demir")
        self.env.key("Return")
        stays_true(lambda: self.panel.record(since) == [], 1.5, "sayfa bir şey göndermesin")

    def test_reload_back_forward_on_both_layouts(self):
        client, main_window = self.start_on_panel()
        for layout, back, forward in (("us", "ctrl+bracketleft", "ctrl+bracketright"),
                                   ("tr", "ctrl+ISO_Level3_Shift+8", "ctrl+ISO_Level3_Shift+9"),
                                   ("tr", "ctrl+gbreve", "ctrl+udiaeresis")):
            with self.subTest(layout=layout, back=back):
                self.env.keyboard_layout(layout)
                since = self.index()
                self.env.key("ctrl+2", window=main_window)
                self.wait_for_layout("/musteriler", since)
                since = self.index()
                self.env.key("ctrl+4", window=main_window)
                self.wait_for_layout("/notlar", since)
                # The panel's pages are "no-store": going back and forth loads them again.
                since = self.index()
                self.env.key(back, window=main_window)
                self.wait_for_layout("/musteriler", since)
                since = self.index()
                self.env.key(forward, window=main_window)
                self.wait_for_layout("/notlar", since)
                since = self.index()
                self.env.key("ctrl+r", window=main_window)
                self.wait_for_layout("/notlar", since)

    def test_editing_keys_reach_page_menu_shortcuts_do_not(self):
        self.panel.plant_response("/", body=KEY_PAGE, headers={"Content-Type": "text/html; charset=utf-8"})
        client, main_window = self.launch_client()
        self.wait_for_exact_path("/")
        since = self.index()
        # Taken by the menu: find (nothing to find here), zoom in, actual size.
        self.env.key("ctrl+f", "ctrl+equal", "ctrl+0", window=main_window)
        # The page's own editing keys.
        self.env.key("ctrl+a", "ctrl+c", "ctrl+v", "ctrl+x", "ctrl+z", "ctrl+shift+z", "ctrl+shift+n")

        def key_codes():
            # Reports may reach the server out of order; the page numbers them.
            return [(s["kod"], s["shift"]) for s in sorted(self.panel.results(since, kind="tus"),
                                                           key=lambda s: s["sira"])]
        expected = [("KeyA", False), ("KeyC", False), ("KeyV", False), ("KeyX", False), ("KeyZ", False),
                    ("KeyZ", True), ("KeyN", True)]
        wait_until(lambda: len(key_codes()) >= len(expected), 20, "sayfa tuşları görsün")
        self.assertEqual(key_codes(), expected)

    def test_open_in_browser_with_query_and_fragment(self):
        client, main_window = self.start_on_panel()
        target = "/policeler?durum=yaklasan#TR-2024-00412"
        self.panel.redirect("/notlar", target, times=1)
        since = self.index()
        self.env.key("ctrl+4", window=main_window)
        self.wait_for_layout(target, since)
        self.env.key("ctrl+shift+o", window=main_window)
        self.env.wait_for_url_opened(self.root + target)
        stays_true(lambda: self.env.opened_urls() == [self.root + target], 1, "başka adres açılmasın")

    def test_ctrl_w_closes_focused_window_ctrl_q_closes_all(self):
        client, main_window = self.start_on_panel()
        self.env.key("ctrl+n", window=main_window)
        p1 = client.wait_for_window("p-1")
        self.env.key("ctrl+w", window=p1)
        client.wait_for_window_gone("p-1")
        self.assertIsNotNone(client.window("main"))
        self.env.key("ctrl+n", window=main_window)
        client.wait_for_window("p-2")
        self.env.key("ctrl+q", window=main_window)
        self.assertEqual(client.wait_for_exit(15), 0)
        self.assertEqual(client.stderr(), "")


class Menus(MenuTest):
    accessibility = True

    def menu_bars(self, client):
        """The menu bar of every window of the client, as (menu, [item names]) lists."""
        tree = self.env.atspi("tree", client.pid, depth=6)
        bars = []

        def walk(d):
            if d.get("role") == "menu bar":
                bars.append([(m["name"], ["—" if o["role"] == "separator" else o["name"]
                                          for o in m.get("children", [])])
                             for m in d.get("children", []) if m.get("role") == "menu"])
                return
            for c in d.get("children", []):
                walk(c)
        walk(tree)
        return bars

    def expected_menu(self):
        email = self.env.record["supportEmail"]
        return [(name, [o.format(email=email) for o in items]) for name, items in MENU]

    def test_new_window_on_panel_root_with_full_menu_bar(self):
        client, main_window = self.start_on_panel()
        self.assertEqual(self.menu_bars(client), [self.expected_menu()])
        since = self.index()
        self.env.key("ctrl+n", window=main_window)
        p1 = client.wait_for_window("p-1")
        self.wait_for_layout("/", since)
        self.assertEqual(p1.title, "Morvellan")
        wait_until(lambda: len(self.menu_bars(client)) == 2, 20, "iki menü çubuğu")
        self.assertEqual(self.menu_bars(client), [self.expected_menu()] * 2)
        # From the menu as well, whichever window has the focus: the next label.
        since = self.index()
        self.env.choose_menu_item(client, "Dosya", "Yeni Pencere")
        client.wait_for_window("p-2")
        self.wait_for_layout("/", since)

    def test_website_and_support_go_to_desktop(self):
        client, main_window = self.start_on_panel()
        site = "https://" + urllib.parse.urlsplit(self.env.record["website"]).hostname + "/"
        support = "mailto:" + self.env.record["supportEmail"]
        self.env.choose_menu_item(client, "Yardım", "Morvellan Web Sitesi")
        self.env.wait_for_url_opened(site)
        self.env.choose_menu_item(client, "Yardım", "Destek: " + self.env.record["supportEmail"])
        self.env.wait_for_url_opened(support)
        self.assertEqual(self.env.opened_urls(), [site, support])

    def test_go_and_open_in_browser_from_menu(self):
        client, main_window = self.start_on_panel()
        since = self.index()
        self.env.choose_menu_item(client, "Git", "Yaklaşan Yenilemeler")
        self.wait_for_layout("/policeler?durum=yaklasan", since)
        self.env.choose_menu_item(client, "Dosya", "Tarayıcıda Aç")
        self.env.wait_for_url_opened(self.root + "/policeler?durum=yaklasan")

    def test_edit_items_act_on_page_text(self):
        self.panel.plant_response("/", body=KEY_PAGE, headers={"Content-Type": "text/html; charset=utf-8"})
        client, main_window = self.launch_client()
        self.wait_for_exact_path("/")
        self.env.display.present(main_window.xid)
        since = self.index()

        def values():
            return [s["deger"] for s in sorted(self.panel.results(since, kind="deger"), key=lambda s: s["sira"])]

        steps = [("Select All", None), ("Cut", ""), ("Paste", "abc"), ("Paste", "abcabc"),
                   ("Undo", "abc"), ("Redo", "abcabc")]
        expected = []
        for item, value in steps:
            with self.subTest(item=item):
                self.env.choose_menu_item(client, "Düzen", item)
                if value is not None:
                    expected.append(value)
                    wait_until(lambda: len(values()) >= len(expected), 20, f"{item} sonrası metin")
                    self.assertEqual(values(), expected)
        # Copy leaves the text as it is and fills the clipboard.
        self.env.choose_menu_item(client, "Düzen", "Select All")
        self.env.choose_menu_item(client, "Düzen", "Copy")
        self.env.key("End", window=main_window)
        self.env.choose_menu_item(client, "Düzen", "Paste")
        expected.append("abcabcabcabc")
        wait_until(lambda: len(values()) >= len(expected), 20, "kopyalanan metin yapıştırılsın")
        self.assertEqual(values(), expected)

    def test_window_items_and_both_close_items(self):
        client, main_window = self.start_on_panel()
        self.env.choose_menu_item(client, "Pencere", "Maximize")
        wait_until(lambda: client.window("main").maximized, 10, "ana pencere büyütülsün")
        self.env.choose_menu_item(client, "Pencere", "Maximize")
        wait_until(lambda: not client.window("main").maximized, 10, "eski boyutuna dönsün")
        self.env.choose_menu_item(client, "Pencere", "Minimize")
        wait_until(lambda: client.window("main").iconified, 10, "simge durumuna küçülsün")

        self.env.display.present(main_window.xid)
        self.env.key("ctrl+n", window=main_window)
        client.wait_for_window("p-1")
        wait_until(lambda: len(self.menu_bars(client)) == 2, 20, "iki menü çubuğu")
        # "Close" of the main window's "Pencere" menu closes the main window only.
        self.env.choose_menu_item(client, "Pencere", "Close")
        client.wait_for_window_gone("main")
        self.assertIsNotNone(client.window("p-1"))
        self.assertTrue(client.is_running())
        # "Close" of "Dosya" acts the same; the last window closed, the program ends.
        self.env.choose_menu_item(client, "Dosya", "Close")
        self.assertEqual(client.wait_for_exit(15), 0)

    def test_exit_closes_every_window_saving_its_place(self):
        client, main_window = self.start_on_panel()
        self.env.key("ctrl+n", window=main_window)
        p1 = client.wait_for_window("p-1")
        self.env.display.move(p1.xid, 150, 110)
        self.env.display.resize(p1.xid, 1000, 700)
        wait_until(lambda: (client.window("p-1").frame_position, client.window("p-1").size)
              == ((150, 110), (1000, 700)), 10, "p-1 taşınsın")
        self.env.choose_menu_item(client, "Dosya", "Exit")
        self.assertEqual(client.wait_for_exit(15), 0)
        with open(os.path.join(self.env.xdg_config, APP_ID, "pencere-durumu.json"), encoding="utf-8") as f:
            state = json.load(f)
        self.assertEqual(sorted(state), ["main", "p-1"])
        self.assertEqual((state["p-1"]["genislik"], state["p-1"]["yukseklik"]), (1000, 700))

    def test_reload_without_focus_hits_main_window_or_nothing_if_closed(self):
        client, main_window = self.start_on_panel()
        self.switch_to_other_app()
        # No panel window has the focus: the action goes to "main".
        since = self.index()
        self.env.choose_menu_item(client, "Görünüm", "Yenile")
        self.wait_for_layout("/", since)

        since = self.index()
        self.env.key("ctrl+n", window=main_window)
        p1 = client.wait_for_window("p-1")
        # p-1's own first load must be over, or it would pass for a reload below.
        self.wait_for_layout("/", since)
        self.env.display.close(main_window.xid)
        client.wait_for_window_gone("main")
        self.switch_to_other_app()
        since = self.index()
        self.env.choose_menu_item(client, "Görünüm", "Yenile")
        # The scheduled update check (8 s after start) may fall in this span; it is no reload.
        manifest = urllib.parse.urlsplit(self.panel.update_url).path
        stays_true(lambda: [r for r in self.panel.record(since) if r["yol"] != manifest] == [], 1.5,
                   "hiçbir pencere yenilenmesin")
        self.assertTrue(client.is_running())


class OnStartPage(MenuTest):
    online = False
    accessibility = True

    def test_open_in_browser_gives_panel_root(self):
        client, main_window = self.launch_client()
        # The start page waits for the network and says so.
        self.env.wait_for_accessible(client, seconds=30, web=True, role="heading",
                                      name="İnternet bağlantısı yok")
        self.env.key("ctrl+shift+o", window=main_window)
        self.env.wait_for_url_opened(self.root + "/")
        self.assertEqual(self.env.opened_urls(), [self.root + "/"])
