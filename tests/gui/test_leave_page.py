"""A page with unsaved input is never left without its "leave this page?" question: closing its
window with the title bar's button, Ctrl+W and quitting put the engine's question to the user in
the client's own Turkish box on that window. "Sayfada kal" keeps the window, the other windows
and the page with what was typed; "Ayrıl" lets the window go. A page with nothing to lose asks
nothing (tests/gui/test_menu.py closes such windows).

The page reports, with a random identity of its own, when it has loaded, what was typed into its
note and when it is left, so a test can tell that the window still shows the very same document."""

import unittest

from harness import EnvTest, wait_until, stays_true

PAGE = """<!doctype html><html lang="tr"><head><meta charset="utf-8"><title>Yeni not</title>
<style>body { font: 16px sans-serif; margin: 8px; } textarea { width: 400px; height: 80px; }</style>
<script src="/statik/panel.js" defer></script></head>
<body data-report-layout>
<h1 id="baslik">Yeni not</h1>
<textarea id="not"></textarea>
<script>
var documentId = String(Math.random()).slice(2);
function report(d) {
  d.belge = documentId;
  d.adres = location.href;
  navigator.sendBeacon("/__sonuc", JSON.stringify(d));
}
report({tur: "yuklendi"});
var note = document.getElementById("not");
note.addEventListener("input", function () { report({tur: "yazildi", metin: note.value}); });
// Unsaved input: the page asks before it is left.
addEventListener("beforeunload", function (e) { if (note.value) { e.preventDefault(); e.returnValue = ""; } });
addEventListener("pagehide", function () { report({tur: "ayrildi"}); });
</script></body></html>"""

BOX = "Sayfadan ayrılma"
QUESTION = "Bu sayfadan ayrılmak istiyor musunuz?"
DETAIL = "Girdiğiniz değişiklikler kaydedilmemiş olabilir."


class LeavePage(EnvTest):
    accessibility = True

    def setUp(self):
        super().setUp()
        self.panel = self.env.panel
        self.panel.report_layout()
        self.panel.plant_response("/", body=PAGE)

    def reports(self, kind):
        return [s for s in self.panel.results() if isinstance(s, dict) and "belge" in s and s.get("tur") == kind]

    def start(self):
        client, main_window = self.launch_client()
        wait_until(lambda: any(s["adres"] == self.panel.root + "/" and "not" in s["ogeler"]
                               for s in self.panel.results(kind="yerlesim")), 30, "sayfanın yerleşimi")
        return client, main_window

    def type_note(self, window, text):
        """Types into the note of the page in `window`; returns that document's identity."""
        self.env.display.present(window.xid)
        self.env.click_element(window, "not", page="/")
        self.env.display.write(text, window=window.xid)
        typed = wait_until(lambda: next((s for s in reversed(self.reports("yazildi")) if s["metin"].endswith(text)),
                                        None), 20, "not yazılsın")
        return typed["belge"]

    def boxes(self, client):
        """Titles of the client's top-level windows: read from the window system, since the
        page's web process, waiting on the question, can't answer for its part of the
        accessible tree."""
        return [w.title for w in client.windows()]

    def answer_question(self, client, button):
        """Waits for the question, checks its texts and presses `button`."""
        wait_until(lambda: BOX in self.boxes(client), 20, "sayfadan ayrılma sorusu")
        labels = wait_until(lambda: self.env.find_accessible(client, role="label", inside=BOX), 20, "sorunun metni")
        self.assertEqual([o["text"] for o in labels if o.get("text")], [QUESTION, DETAIL])
        buttons = self.env.find_accessible(client, role="push button", inside=BOX)
        self.assertEqual([o["name"] for o in buttons], ["Sayfada kal", "Ayrıl"])
        self.env.do_accessible_action(client, role="push button", name=button, inside=BOX)
        wait_until(lambda: BOX not in self.boxes(client), 20, "soru kapansın")

    def assert_kept(self, client, window, document):
        """The window is open on the very document that was typed into, which takes input."""
        stays_true(lambda: client.window("main") is not None and not self.reports("ayrildi"), 2,
                   "pencere ve sayfa yerinde kalsın")
        self.assertEqual(self.type_note(window, "x"), document)
        self.assertEqual([s["belge"] for s in self.reports("yuklendi") if s["belge"] == document], [document])

    def test_closing_a_window_with_unsaved_input_asks_first(self):
        cases = (
            ("baslik_cubugu", lambda client, window: self.env.display.close(window.xid)),
            ("ctrl_w", lambda client, window: self.env.key("ctrl+w", window=window)),
            ("ctrl_q", lambda client, window: self.env.key("ctrl+q", window=window)),
        )
        for name, close in cases:
            with self.subTest(name):
                self.panel.reset()
                self.panel.report_layout()
                self.panel.plant_response("/", body=PAGE)
                client, main_window = self.start()
                try:
                    document = self.type_note(main_window, "police yenilenecek")
                    close(client, main_window)
                    self.answer_question(client, "Sayfada kal")
                    self.assertTrue(client.is_running())
                    self.assert_kept(client, main_window, document)
                    # Asked again, the user leaves: the window goes, and with it the program.
                    close(client, main_window)
                    self.answer_question(client, "Ayrıl")
                    self.assertEqual(client.wait_for_exit(15), 0)
                    self.assertEqual(len(self.reports("ayrildi")), 1)
                finally:
                    client.stop()

    def test_quitting_stops_at_a_page_that_stays_and_keeps_every_window(self):
        client, main_window = self.start()
        # A second window on the same page, with nothing typed: it has nothing to ask.
        self.env.key("ctrl+n", window=main_window)
        p1 = client.wait_for_window("p-1")
        wait_until(lambda: len(self.reports("yuklendi")) == 2, 30, "ikinci pencerenin sayfası")
        document = self.type_note(main_window, "notu kaydetmedim")
        self.env.key("ctrl+q", window=p1)
        self.answer_question(client, "Sayfada kal")
        stays_true(lambda: client.window("main") is not None and client.window("p-1") is not None, 2,
                   "iki pencere de açık kalsın")
        self.assertEqual(self.reports("ayrildi"), [])
        self.assertEqual(self.type_note(main_window, "y"), document)

        self.env.key("ctrl+q", window=main_window)
        self.answer_question(client, "Ayrıl")
        self.assertEqual(client.wait_for_exit(15), 0)
        self.assertEqual(client.stderr(), "")


if __name__ == "__main__":
    unittest.main()
