"""The web view's context menu in the real client: Turkish spelling suggestions in text fields,
no engine items that don't work in a panel window, and a link handed to the system browser."""

import unittest

from harness import EnvTest, Timeout, wait_until, stays_true

PAGE = """<!doctype html><html lang="tr"><head><meta charset="utf-8"><title>Notlar</title>
<style>body { font: 24px sans-serif; } textarea { width: 640px; height: 120px; font: 24px sans-serif; }
a { display: inline-block; margin: 20px 0; }</style>
<script src="/statik/panel.js" defer></script></head>
<body data-report-layout>
<h1 id="baslik">Görüşme notu</h1>
<textarea id="not" spellcheck="true"></textarea>
<p><a id="kampanya" href="https://www.ornek.com.tr/kampanya">Kasko kampanyası</a></p>
</body></html>"""

# What the engine calls the items that can't work in a panel window, in English and in Turkish.
# (The engine of Debian 12 leaves them out of a link's menu in this client already; the client
# removes them wherever an engine offers them.)
GONE = ("New Window", "Yeni Pencere", "Download", "İndir", "Inspect", "İncele")


class ContextMenu(EnvTest):
    accessibility = True

    def setUp(self):
        super().setUp()
        self.env.panel.report_layout()
        self.env.panel.plant_response("/", body=PAGE)

    def point(self, window, item, dx=None, dy=None):
        """Where element `item` of the panel page lies on screen (dx, dy from its top left, or its
        centre), as (xid, x, y) in the window."""
        layout = wait_until(lambda: next((s for s in reversed(self.env.panel.results(kind="yerlesim"))
                                          if item in s["ogeler"]), None), 30, f"'{item}' ögesinin yeri")
        info = self.env.display.window_info(window.xid)
        left, top, width, height = layout["ogeler"][item]
        scale = layout.get("oran") or 1
        web_top = info.height - layout["yukseklik"] * scale
        x = left + (width / 2 if dx is None else dx)
        y = top + (height / 2 if dy is None else dy)
        return info.xid, x * scale, web_top + y * scale

    def menu_items(self, client):
        """The items of the menu on screen (the menu bar's closed menus are not showing)."""
        items = self.env.find_accessible(client, role="menu item")
        return [k["name"] for k in items if "showing" in k.get("states", [])]

    def test_misspelt_word_gets_turkish_suggestions(self):
        client, main_window = self.launch_client()
        self.env.click_element(main_window, "not", page="/")

        # The checker starts a few seconds after the first panel page is in (loading its
        # dictionary holds the program up for a while): a word typed before then has no mark,
        # so the word is typed afresh until the checker has seen it.
        def suggested():
            self.env.key("ctrl+a", "BackSpace", window=main_window)
            self.env.display.write("merhabaa ", window=main_window.xid)
            # A right click on the word selects it and asks the checker.
            self.env.display.click(*self.point(main_window, "not", dx=40, dy=18), button=3)
            try:
                return wait_until(lambda: "merhaba" in self.menu_items(client), 2, "yazım önerisi")
            except Timeout:
                self.env.key("Escape", window=main_window)
                return False

        wait_until(suggested, 30, "yazım önerisi menüde olsun")
        self.env.key("Escape", window=main_window)

    def test_link_menu_opens_in_browser_and_offers_nothing_that_fails(self):
        client, main_window = self.launch_client()
        self.env.display.click(*self.point(main_window, "kampanya"), button=3)
        names = wait_until(lambda: (lambda n: n if "Bağlantıyı tarayıcıda aç" in n else None)(self.menu_items(client)),
                           20, "bağlantı menüsü")
        self.assertEqual([n for n in names if any(g in n for g in GONE)], [], names)
        self.env.do_accessible_action(client, role="menu item", name="Bağlantıyı tarayıcıda aç")
        self.env.wait_for_url_opened("https://www.ornek.com.tr/kampanya")
        stays_true(lambda: self.env.opened_urls() == ["https://www.ornek.com.tr/kampanya"], 1.5,
                   "adres bir kez açılsın")
        # The window itself stayed on its page.
        self.assertEqual(self.env.panel.requests("/kampanya"), [])


if __name__ == "__main__":
    unittest.main()
