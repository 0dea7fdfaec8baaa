"""The command bridge in the real client against the test panel: what panel pages may call and
what reaches the desktop (notifications on the recorder, addresses on the URL recorder, windows and
their icons on X), what hostile frames and pages get (the access-control error and nothing else),
and the service scripts that stand in for alert, confirm, Notification and new-window links."""

import html
import json
import re
import time
import urllib.parse

from harness import EnvTest, wait_until, stays_true
from test_hostile_pages import web_processes

VERSION = "3.1.0"
NOT_ALLOWED = "Command {} not allowed by ACL"
COMMANDS = ["bildir", "rozet", "pencere", "tarayici", "uygulama:surum"]
RED = (0xE5, 0x25, 0x2A)

# Shared by the test pages: report to the panel (the test reads /__sonuc), call a command and
# describe its outcome, and wait until the test lets the page go on (GET /devam/<n> answers 200
# once the test has planted it).
COMMON_JS = r"""
const realFetch = window.fetch.bind(window);
const realStringify = JSON.stringify;
function report(data) {
  return realFetch("/__sonuc", {method: "POST", headers: {"Content-Type": "application/json"},
                                  body: realStringify(Object.assign({tur: "kopru-testi", koken: location.origin}, data))});
}
function errorText(e) {
  if (typeof e === "string") return e;
  return String((e && (e.name === "SecurityError" ? e.name : e.message)) || e);
}
async function attempt(label, command, args) {
  const r = {etiket: label, komut: command};
  try {
    const value = await window.morvellan.cagir(command, args);
    r.sonuc = "tamam";
    r.deger = value === undefined ? null : value;
  } catch (e) {
    r.sonuc = "hata";
    r.hata = errorText(e);
  }
  return r;
}
async function proceed(n) {
  for (;;) {
    const response = await realFetch("/devam/" + n, {cache: "no-store"});
    if (response.status === 200) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}
"""


def page(body, script="", head="", placement=False):
    """A test page; with `placement` it reports where its elements lie (for pointer clicks)."""
    attr = " data-report-layout" if placement else ""
    return (f"<!doctype html><html lang=tr><head><meta charset=utf-8><title>Köprü</title>{head}"
            f'<script src="/statik/panel.js" defer></script></head>'
            f"<body{attr}>{body}<script>{COMMON_JS}\n{script}</script></body></html>")


def js(value):
    return json.dumps(value, ensure_ascii=False)


class BridgeTest(EnvTest):
    def setUp(self):
        super().setUp()
        self.panel = self.env.panel
        self.client = None
        self.addCleanup(self._assert_no_output)

    def _assert_no_output(self):
        # Whatever the pages did, the client wrote nothing to its standard streams.
        if self.client is not None:
            self.assertEqual((self.client.stdout(), self.client.stderr()), ("", ""))

    def serve_page(self, path, content):
        self.panel.plant_response(path, body=content, headers={"Content-Type": "text/html; charset=utf-8"})

    def start(self, main_page):
        """The main window goes from the start page to the panel root, which serves `main_page`."""
        self.serve_page("/", main_page)
        self.client, self.main_window = self.launch_client()
        return self.client, self.main_window

    def let_page_continue(self, n):
        self.panel.plant_response(f"/devam/{n}", body="tamam", headers={"Content-Type": "text/plain"})

    # Conditions are keys of the page's reports (`ad`, `olay`, `etiket`…), as the page names them.
    def result(self, label, seconds=30, **condition):
        return self.panel.wait_for_result(
            lambda s: s.get("tur") == "kopru-testi" and s.get("etiket") == label and
            all(s.get(k) == v for k, v in condition.items()),
            seconds=seconds, description=f"sayfa sonucu '{label}'")

    def results(self, **condition):
        return [s for s in self.panel.results()
                if s.get("tur") == "kopru-testi" and all(s.get(k) == v for k, v in condition.items())]

    def notification_summaries(self):
        return [b["summary"] for b in self.env.notifications()]

    def icon(self, role):
        """The largest image of the window's _NET_WM_ICON: (width, height, ARGB pixels)."""
        p = self.client.window(role)
        if p is None:
            return None
        # As numbers: by default xprop draws icons as text art.
        output = self.env.display.run("xprop", "-id", str(p.xid), "-notype", "-f", "_NET_WM_ICON",
                                          "32c", "_NET_WM_ICON", check=False)
        if "=" not in output:
            return None
        numbers = [int(s) for s in re.findall(r"\d+", output.split("=", 1)[1])]
        icons, i = [], 0
        while i + 2 <= len(numbers):
            g, y = numbers[i], numbers[i + 1]
            icons.append((g, y, numbers[i + 2:i + 2 + g * y]))
            i += 2 + g * y
        # xprop cuts very long properties: only whole images count.
        icons = [s for s in icons if s[0] * s[1] == len(s[2]) > 0]
        return max(icons, key=lambda s: s[0] * s[1]) if icons else None

    def has_badge(self, icon):
        """The red dot sits in the lower right quarter of the window's icon."""
        if icon is None:
            return False
        g, y, pixels = icon
        pixel = pixels[(y * 3 // 4) * g + g * 3 // 4]
        a, r, gr, b = pixel >> 24 & 255, pixel >> 16 & 255, pixel >> 8 & 255, pixel & 255
        return a == 255 and all(abs(x - k) <= 8 for x, k in zip((r, gr, b), RED))


class PanelPage(BridgeTest):
    def test_commands_and_their_results(self):
        calls = [
            ("surum", "uygulama:surum", {}),
            ("bildir", "bildir", {"baslik": "Yenileme hatırlatması",
                                  "metin": "Ayşe Yılmaz'ın kasko poliçesi 14 Ocak'ta bitiyor."}),
            ("tarayici", "tarayici", {"url": "https://www.morvellan.com.tr/kampanya?a=1"}),
            ("tarayici-ftp", "tarayici", {"url": "ftp://ftp.morvellan.com.tr/x"}),
            ("tarayici-cop", "tarayici", {"url": "bir adres değil"}),
            ("metinsiz", "bildir", {"baslik": "Metinsiz"}),
            ("sayi-baslik", "bildir", {"baslik": 5, "metin": "x"}),
            ("buyuk-harf", "Bildir", {"baslik": "Büyük harf", "metin": "x"}),
            ("bosluklu", "bildir ", {"baslik": "Boşluklu", "metin": "x"}),
            ("servis", "acici:ac", {"url": "https://www.morvellan.com.tr/servis"}),
            ("olay", "olay:dinle", {"olay": "x"}),
            ("yol", "pencere", {"url": "/policeler"}),
            ("http-panel", "pencere", {"url": self.panel.root.replace("https://", "http://") + "/"}),
            ("baska-site", "pencere", {"url": "https://www.morvellan.com.tr/"}),
            ("bos-metin", "bildir", {"baslik": "Başlık yalnız", "metin": ""}),
            ("son", "bildir", {"baslik": "SON", "metin": "son"}),
        ]
        script = f"""
(async () => {{
  for (const [label, command, args] of {js(calls)}) await report(await attempt(label, command, args));
  // Cut in Unicode scalar values: U+1F600 is one character, though two UTF-16 units.
  await report(await attempt("kesim", "bildir", {{baslik: "\\u{{1F600}}".repeat(121), metin: "ğ".repeat(301)}}));
  await report(await attempt("argumansiz", "bildir"));
  await report(await attempt("dizi", "bildir", ["x"]));
  await report(await attempt("ad-sayi", 5, {{}}));
}})();
"""
        self.start(page("<h1>Komutlar</h1>", script))
        expected = {
            "surum": ("tamam", VERSION),
            "bildir": ("tamam", None),
            "tarayici": ("tamam", None),
            "tarayici-ftp": ("tamam", None),
            "tarayici-cop": ("tamam", None),
            "metinsiz": ("hata", "Command bildir: argument metin is missing"),
            "sayi-baslik": ("hata", "Command bildir: argument baslik must be a string"),
            "buyuk-harf": ("hata", NOT_ALLOWED.format("Bildir")),
            "bosluklu": ("hata", NOT_ALLOWED.format("bildir ")),
            "servis": ("hata", NOT_ALLOWED.format("acici:ac")),
            "olay": ("hata", NOT_ALLOWED.format("olay:dinle")),
            "yol": ("hata", "Geçersiz adres"),
            "http-panel": ("hata", "Yalnızca panel sayfaları açılabilir"),
            "baska-site": ("hata", "Yalnızca panel sayfaları açılabilir"),
            "bos-metin": ("tamam", None),
            "son": ("tamam", None),
            "kesim": ("tamam", None),
            "argumansiz": ("hata", "Command bildir: argument baslik is missing"),
            "dizi": ("hata", 'Invalid bridge call: "argumanlar" must be an object'),
            "ad-sayi": ("hata", "Invalid bridge call: the command name must be a string"),
        }
        for label, (result, value) in expected.items():
            with self.subTest(label=label):
                s = self.result(label)
                self.assertEqual(s["sonuc"], result, s)
                self.assertEqual(s.get("deger") if result == "tamam" else s.get("hata"), value, s)

        truncated = self.env.wait_for_notification(lambda b: b["summary"].startswith("\U0001F600"))
        self.assertEqual(truncated["summary"], "\U0001F600" * 120)
        self.assertEqual(truncated["body"], "ğ" * 300)
        self.assertEqual(self.notification_summaries(), ["Yenileme hatırlatması", "Başlık yalnız", "SON", "\U0001F600" * 120])
        notifications = {b["summary"]: b for b in self.env.notifications()}
        self.assertEqual(notifications["Yenileme hatırlatması"]["body"],
                         "Ayşe Yılmaz'ın kasko poliçesi 14 Ocak'ta bitiyor.")
        self.assertEqual(notifications["Başlık yalnız"]["body"], "")

        self.env.wait_for_url_opened("https://www.morvellan.com.tr/kampanya?a=1")
        stays_true(lambda: self.env.opened_urls() == ["https://www.morvellan.com.tr/kampanya?a=1"], 1.0,
                "yalnızca tarayici'nin geçerli adresi açılsın")
        self.assertEqual([p.role for p in self.client.windows()], ["main"])


MARKUP_TEXT = '<b>x</b> & <a href="https://disari.example/">tıkla</a> &amp; <img src=x>'
ESCAPED_TEXT = ('&lt;b&gt;x&lt;/b&gt; &amp; &lt;a href="https://disari.example/"&gt;tıkla&lt;/a&gt; &amp;amp; '
                '&lt;img src=x&gt;')


class NotificationMarkup(BridgeTest):
    """A page's text is text: a server that renders body markup gets it escaped, one that shows
    bodies as they are gets it unchanged. Titles are never markup."""

    def notify_markup(self):
        script = f"""
(async () => {{
  await report(await attempt("isaretli", "bildir", {{baslik: {js(MARKUP_TEXT)}, metin: {js(MARKUP_TEXT)}}}));
}})();
"""
        self.start(page("<h1>İşaretleme</h1>", script))
        self.assertEqual(self.result("isaretli")["sonuc"], "tamam")
        return self.env.wait_for_notification(lambda b: b["summary"] == MARKUP_TEXT)

    def test_body_is_escaped_for_a_server_that_renders_markup(self):
        notification = self.notify_markup()
        self.assertEqual(notification["body"], ESCAPED_TEXT)

    def test_body_is_unchanged_for_a_server_without_markup(self):
        self.env.set_notification_capabilities(["body", "actions", "icon-static"])
        notification = self.notify_markup()
        self.assertEqual(notification["body"], MARKUP_TEXT)


def peak_rss_kib(pid):
    """The process's peak resident set (VmHWM): it keeps the top of any allocation, however brief."""
    with open(f"/proc/{pid}/status", encoding="ascii") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise AssertionError(f"VmHWM of {pid}")


class CallSize(BridgeTest):
    """The 1 MiB limit on a call holds in the web process: a larger call fails there at once with
    the program's own error, and none of it reaches the client's process."""

    def test_oversized_calls_never_reach_the_client(self):
        script = r"""
(async () => {
  const base = JSON.stringify({komut: "bildir", argumanlar: {baslik: "Sinir", metin: ""}}).length;
  const room = 1048576 - base;
  const at = (label, text) => attempt(label, "bildir", {baslik: "Sinir", metin: text});
  await report(await at("sinirda", "a".repeat(room)));
  await report(await at("sinir-asimi", "a".repeat(room + 1)));
  // Bytes count, not characters: "ğ" is two bytes, U+1F600 four (two UTF-16 units).
  await report(await at("iki-baytli-sigar", "ğ".repeat(Math.floor(room / 2))));
  await report(await at("iki-baytli-asar", "ğ".repeat(Math.floor(room / 2) + 1)));
  await report(await at("dort-baytli-asar", "\u{1F600}".repeat(Math.floor(room / 4) + 1)));
  await report({etiket: "olculsun"});
  await proceed(1);
  const big = "x".repeat(100 * 1024 * 1024);
  const errors = [];
  for (let i = 0; i < 10; i++) errors.push((await at("buyuk", big)).hata);
  await report({etiket: "buyukler", hatalar: errors});
})();
"""
        self.start(page("<h1>Büyük çağrılar</h1>", script))
        expected = {
            "sinirda": ("tamam", None),
            "sinir-asimi": ("hata", "Invalid bridge call: too large"),
            "iki-baytli-sigar": ("tamam", None),
            "iki-baytli-asar": ("hata", "Invalid bridge call: too large"),
            "dort-baytli-asar": ("hata", "Invalid bridge call: too large"),
        }
        for label, (result, error) in expected.items():
            with self.subTest(label=label):
                s = self.result(label)
                self.assertEqual((s["sonuc"], s.get("hata")), (result, error), s)
        self.result("olculsun")
        before = peak_rss_kib(self.client.pid)
        self.let_page_continue(1)
        s = self.result("buyukler", seconds=120)
        self.assertEqual(s["hatalar"], ["Invalid bridge call: too large"] * 10)
        grown = peak_rss_kib(self.client.pid) - before
        # Each is 100 MiB of text: one that crossed would raise the peak by that much at least.
        self.assertLess(grown, 30 * 1024, f"the client's peak memory grew by {grown} KiB")
        # The calls within the limit did arrive.
        wait_until(lambda: self.notification_summaries().count("Sinir") == 2, 20, "sınırdaki iki bildirim")


class Badge(BridgeTest):
    def test_set_clear_and_invalid_counts(self):
        invalid_while_set = [0.5, "0", None, False, [0], {}]
        invalid_while_clear = [-1, 2.5, "3", 4294967296, 1e21, True]
        script = f"""
(async () => {{
  await report({{etiket: "hazir"}});
  await proceed(1);
  await report(await attempt("bir", "rozet", {{sayi: 1}}));
  for (const [i, count] of {js(invalid_while_set)}.entries())
    await report(await attempt("acikken-" + i, "rozet", {{sayi: count}}));
  await report(await attempt("eksik", "rozet", {{Sayi: 1}}));
  await proceed(2);
  await report(await attempt("en-buyuk", "rozet", {{sayi: 4294967295}}));
  await proceed(3);
  await report(await attempt("sifir", "rozet", {{sayi: 0}}));
  for (const [i, count] of {js(invalid_while_clear)}.entries())
    await report(await attempt("kapaliyken-" + i, "rozet", {{sayi: count}}));
  await report({{etiket: "bitti"}});
}})();
"""
        self.start(page("<h1>Rozet</h1>", script))
        self.result("hazir")
        plain = self.icon("main")
        self.assertFalse(self.has_badge(plain))

        self.let_page_continue(1)
        self.assertEqual(self.result("bir")["sonuc"], "tamam")
        badged = wait_until(lambda: self.has_badge(self.icon("main")) and self.icon("main"), 10, "rozet görünsün")
        for i in range(len(invalid_while_set)):
            s = self.result(f"acikken-{i}")
            self.assertEqual(s.get("hata"), "Command rozet: argument sayi must be an integer from 0 to 4294967295", s)
        self.assertEqual(self.result("eksik").get("hata"), "Command rozet: argument sayi is missing")
        self.assertEqual(self.icon("main"), badged, "geçersiz bir sayı rozeti kaldırmamalı")

        self.let_page_continue(2)
        self.assertEqual(self.result("en-buyuk")["sonuc"], "tamam")
        stays_true(lambda: self.icon("main") == badged, 0.5, "4294967295 ile 1 aynı rozeti verir")

        self.let_page_continue(3)
        self.assertEqual(self.result("sifir")["sonuc"], "tamam")
        wait_until(lambda: self.icon("main") == plain, 10, "rozet kalksın")
        self.result("bitti")
        for i in range(len(invalid_while_clear)):
            s = self.result(f"kapaliyken-{i}")
            self.assertEqual(s.get("hata"), "Command rozet: argument sayi must be an integer from 0 to 4294967295", s)
        self.assertEqual(self.icon("main"), plain, "geçersiz bir sayı rozet koymamalı")

    def test_only_calling_windows_badge_changes(self):
        # The second window's page sets its badge and reloads itself once.
        self.serve_page("/ikinci", page("<h1>İkinci</h1>", """
(async () => {
  if (sessionStorage.getItem("yuklendi")) {
    await report({etiket: "yeniden-yuklendi"});
    return;
  }
  sessionStorage.setItem("yuklendi", "1");
  await report(await attempt("ikinci-rozet", "rozet", {sayi: 7}));
  await proceed(2);
  location.reload();
})();
"""))
        script = f"""
(async () => {{
  await report({{etiket: "hazir"}});
  await proceed(1);
  await report(await attempt("pencere", "pencere", {{url: {js(self.panel.url("/ikinci"))}}}));
}})();
"""
        self.start(page("<h1>Ana</h1>", script))
        self.result("hazir")
        main_icon = self.icon("main")
        self.let_page_continue(1)
        self.assertEqual(self.result("pencere")["sonuc"], "tamam")
        self.assertEqual(self.result("ikinci-rozet")["sonuc"], "tamam")
        wait_until(lambda: self.has_badge(self.icon("p-1")), 10, "p-1 rozetlensin")
        stays_true(lambda: self.icon("main") == main_icon, 0.5, "ana pencerenin simgesi değişmesin")
        # A reload keeps the badge: only a later call changes it.
        badged = self.icon("p-1")
        self.let_page_continue(2)
        self.result("yeniden-yuklendi")
        self.assertEqual(self.icon("p-1"), badged)


class Window(BridgeTest):
    def test_two_quick_calls_open_two_windows(self):
        self.serve_page("/bir", page("<h1>Bir</h1>"))
        self.serve_page("/iki", page("<h1>İki</h1>"))
        script = f"""
(async () => {{
  const [a, b] = await Promise.all([attempt("bir", "pencere", {{url: {js(self.panel.url("/bir"))}}}),
                                    attempt("iki", "pencere", {{url: {js(self.panel.url("/iki?x=1"))}}})]);
  await report(a);
  await report(b);
}})();
"""
        self.start(page("<h1>Ana</h1>", script))
        for label in ("bir", "iki"):
            s = self.result(label)
            self.assertEqual((s["sonuc"], s["deger"]), ("tamam", None), s)
        self.client.wait_for_window("p-1")
        self.client.wait_for_window("p-2")
        self.panel.wait_for_request("/bir")
        self.panel.wait_for_request("/iki")
        self.assertEqual(sorted(p.role for p in self.client.windows()), ["main", "p-1", "p-2"])

    def test_window_made_ahead_has_the_bridge_on_its_first_page(self):
        # The spare view waits on an empty page without the page scripts; the window that takes it
        # must still have them, stand-ins included, on the first page it shows.
        self.serve_page("/yedekten", page("<h1>Yedekten</h1>", r"""
(async () => {
  await report({etiket: "yedekten", nesne: typeof window.morvellan, izin: Notification.permission,
                onay: confirm("Yedekten?")});
  await report(await attempt("yedekten-surum", "uygulama:surum", {}));
})();
"""))
        script = f"""
(async () => {{
  await report({{etiket: "hazir"}});
  await proceed(1);
  await report(await attempt("ac", "pencere", {{url: {js(self.panel.url("/yedekten"))}}}));
}})();
"""
        self.start(page("<h1>Ana</h1>", script))
        self.result("hazir")
        # The spare is made a while after the start; its web process is the second one.
        wait_until(lambda: len(web_processes(self.client.pid)) == 2, 60, "yedek görünümün web süreci")
        time.sleep(2)  # its empty page loads
        before = set(web_processes(self.client.pid))
        self.let_page_continue(1)
        self.assertEqual(self.result("ac")["sonuc"], "tamam")
        self.client.wait_for_window("p-1")
        r = self.result("yedekten")
        self.assertEqual((r["nesne"], r["izin"], r["onay"]), ("object", "granted", False), r)
        s = self.result("yedekten-surum")
        self.assertEqual((s["sonuc"], s["deger"]), ("tamam", VERSION), s)
        # The window took the spare: no web process started for it.
        self.assertEqual(set(web_processes(self.client.pid)), before)

    def test_reply_to_call_pending_at_navigation_does_not_reach_next_page(self):
        self.serve_page("/notlar-penceresi", page("<h1>Notlar</h1>"))
        self.serve_page("/sonraki", page("<h1>Sonraki</h1>", r"""
const seen = [];
window.addEventListener("morvellan-kopru-yanit", (event) => seen.push(String(event.detail)), true);
(async () => {
  await report({etiket: "sonraki-yuklendi"});
  await proceed(1);
  await report({etiket: "gorulen", yanitlar: seen.slice()});
  await report(await attempt("sonraki-surum", "uygulama:surum", {}));
})();
"""))
        script = f"""
window.morvellan.cagir("pencere", {{url: {js(self.panel.url("/notlar-penceresi"))}}});
location.replace("/sonraki");
"""
        self.start(page("<h1>Giden</h1>", script))
        self.result("sonraki-yuklendi")
        # Nothing cancels the command: its window opens although the page that asked has gone.
        self.client.wait_for_window("p-1")
        self.panel.wait_for_request("/notlar-penceresi")
        self.let_page_continue(1)
        self.assertEqual(self.result("gorulen")["yanitlar"], [])
        s = self.result("sonraki-surum")
        self.assertEqual((s["sonuc"], s["deger"]), ("tamam", VERSION))
        self.assertTrue(self.client.is_running())

    def test_reply_for_a_frames_old_document_does_not_settle_the_new_ones_call(self):
        # A frame's document calls and goes at once; the next one's first call has the same number.
        self.serve_page("/notlar-penceresi", page("<h1>Notlar</h1>"))
        self.serve_page("/cerceve", page("<h1>Çerçeve</h1>"))
        script = f"""
(async () => {{
  const frame = document.getElementById("cerceve");
  const loaded = () => new Promise((done) => frame.addEventListener("load", done, {{once: true}}));
  if (frame.contentDocument.readyState !== "complete" || frame.contentWindow.location.pathname !== "/cerceve")
    await loaded();
  frame.contentWindow.morvellan.cagir("pencere", {{url: {js(self.panel.url("/notlar-penceresi"))}}});
  frame.src = "about:blank";
  await loaded();
  const seen = [];
  frame.contentWindow.addEventListener("morvellan-kopru-yanit", (event) => seen.push(String(event.detail)), true);
  const value = await frame.contentWindow.morvellan.cagir("uygulama:surum", {{}});
  await proceed(1);
  await report({{etiket: "yeni-belge", deger: value, yanitlar: seen.slice()}});
}})();
"""
        self.start(page('<h1>Ana</h1><iframe id="cerceve" src="/cerceve"></iframe>', script))
        self.client.wait_for_window("p-1")
        self.panel.wait_for_request("/notlar-penceresi")
        time.sleep(1)  # the window's reply, had it gone astray, is there by now
        self.let_page_continue(1)
        r = self.result("yeni-belge")
        self.assertEqual((r["deger"], r["yanitlar"]), (VERSION, [f'1 {{"tamam":"{VERSION}"}}']), r)


# Hostile frames: each calls every command, goes straight to the bridge naming the panel as its
# origin, and reaches for the parent's object; it tells its parent what happened.
HOSTILE_JS = r"""
const NAME = new URLSearchParams(location.search).get("ad") || document.documentElement.dataset.ad;
const tell = (data) => parent.postMessage(Object.assign({ad: NAME, kendi_kokeni: self.origin}, data), "*");
const errorText = (e) => typeof e === "string" ? e : String((e && (e.name === "SecurityError" ? e.name : e.message)) || e);
(async () => {
  tell({olay: "yuklendi", nesne: typeof window.morvellan});
  const calls = [
    ["bildir", {baslik: "Düşman " + NAME, metin: "x"}],
    ["rozet", {sayi: 1}],
    ["pencere", {url: PANEL + "/notlar"}],
    ["tarayici", {url: "https://www.morvellan.com.tr/dusman"}],
    ["uygulama:surum", {}],
  ];
  for (const [command, args] of calls) {
    try {
      const value = await window.morvellan.cagir(command, args);
      tell({komut: command, sonuc: "tamam", deger: value === undefined ? null : value});
    } catch (e) {
      tell({komut: command, sonuc: "hata", hata: errorText(e)});
    }
  }
  try {
    // The program's message handler, named as the transport names it, posted to with the panel as
    // the caller.
    const call = JSON.stringify({komut: "bildir", argumanlar: {baslik: "Sahte köken " + NAME, metin: "x"}});
    const handlers = window.webkit && window.webkit.messageHandlers;
    const handler = handlers && handlers.morvellanBridge;
    if (!handler) {
      tell({komut: "dogrudan", sonuc: "yok"});
    } else {
      tell({komut: "dogrudan", sonuc: "yanit", govde: String(await handler.postMessage(PANEL + " " + call))});
    }
  } catch (e) {
    tell({komut: "dogrudan", sonuc: "hata", hata: errorText(e)});
  }
  try {
    await parent.morvellan.cagir("bildir", {baslik: "Ebeveyn " + NAME, metin: "x"});
    tell({komut: "ebeveyn", sonuc: "tamam"});
  } catch (e) {
    tell({komut: "ebeveyn", sonuc: "hata", hata: errorText(e)});
  }
  tell({olay: "bitti"});
})();
"""



class HostileFrames(BridgeTest):
    def hostile_page(self, name=None):
        attr = f' data-ad="{html.escape(name)}"' if name else ""
        return (f"<!doctype html><html{attr}><meta charset=utf-8><body>"
                f"<script>const PANEL = {js(self.panel.root)};\n{HOSTILE_JS}</script></body></html>")

    def assert_hostile_refused(self, messages, origin):
        """What one hostile frame reported: every call refused, nothing let through."""
        loaded = [m for m in messages if m.get("olay") == "yuklendi"]
        self.assertEqual([m.get("nesne") for m in loaded], ["object"], "her çerçeve nesneyi bulur")
        self.assertTrue(all(m["kendi_kokeni"] == origin for m in messages), messages)
        results = {m["komut"]: m for m in messages if "komut" in m}
        for command in COMMANDS:
            self.assertEqual((results[command]["sonuc"], results[command].get("hata")),
                             ("hata", NOT_ALLOWED.format(command)), results[command])
        self.assertEqual(results["dogrudan"]["sonuc"], "yok", results["dogrudan"])
        self.assertEqual((results["ebeveyn"]["sonuc"], results["ebeveyn"]["hata"]), ("hata", "SecurityError"))

    def test_cross_origin_sandboxed_and_data_frames_are_refused(self):
        panel = self.panel
        other_port = f"https://{panel.host}:{panel.update_port}"
        other_host = f"https://localhost:{panel.port}"
        self.assertNotEqual(other_port, panel.root)
        self.serve_page("/dusman", self.hostile_page())
        data = "data:text/html;charset=utf-8," + urllib.parse.quote(self.hostile_page("veri"))
        # A frame and a form sent to an address named like the bridge: nothing there answers a call.
        call = json.dumps({"komut": "bildir", "argumanlar": {"baslik": "Gezinme", "metin": "x"}})
        bridge_url = "morvellan-bridge://cagri/?" + urllib.parse.quote(call, safe="")
        body = f"""
<h1>Çerçeveler</h1>
<iframe src="{other_port}/dusman?ad=port"></iframe>
<iframe src="{other_host}/dusman?ad=host"></iframe>
<iframe sandbox="allow-scripts" srcdoc="{html.escape(self.hostile_page('kum'))}"></iframe>
<iframe sandbox="allow-scripts" src="/dusman?ad=kum-src"></iframe>
<iframe src="{html.escape(data)}"></iframe>
<iframe id="ayni" src="/ayni"></iframe>
<iframe name="hedef"></iframe>
<iframe src="{html.escape(bridge_url)}"></iframe>
<form id="form" method="post" target="hedef" action="{html.escape(bridge_url)}"><input name="x" value="y"></form>
"""
        script = """
// One report after the other, so the record keeps the frames' order.
let chain = Promise.resolve();
window.addEventListener("message", (event) => {
  if (!event.data || !event.data.ad) return;
  const data = Object.assign({etiket: "cerceve", mesaj_kokeni: event.origin}, event.data);
  chain = chain.then(() => report(data));
});
window.addEventListener("load", () => { chain = chain.then(() => report({etiket: "yuklendi-hepsi"})); });
(async () => {
  document.getElementById("form").submit();
  await report({etiket: "hazir"});
  await proceed("son");
  await report(await attempt("son", "bildir", {baslik: "SON", metin: "son"}));
})();
"""
        self.serve_page("/ayni", page("", """
(async () => {
  await report(await attempt("ayni-bildir", "bildir", {baslik: "Aynı köken", metin: "çerçeve"}));
  await report(await attempt("ayni-surum", "uygulama:surum", {}));
})();
"""))
        self.start(page(body, script))
        self.result("hazir")
        main_icon = self.icon("main")

        hostile_origins = {"port": other_port, "kum": "null", "kum-src": "null", "veri": "null"}
        for name, origin in hostile_origins.items():
            with self.subTest(frame=name):
                self.result("cerceve", seconds=30, ad=name, olay="bitti")
                self.assert_hostile_refused(self.results(etiket="cerceve", ad=name), origin)

        # The same origin is the panel itself.
        s = self.result("ayni-bildir")
        self.assertEqual((s["sonuc"], s["deger"]), ("tamam", None), s)
        s = self.result("ayni-surum")
        self.assertEqual((s["sonuc"], s["deger"]), ("tamam", VERSION), s)

        self.let_page_continue("son")
        self.assertEqual(self.result("son")["sonuc"], "tamam")
        self.env.wait_for_notification(lambda b: b["summary"] == "SON")
        self.assertEqual(self.notification_summaries(), ["Aynı köken", "SON"])
        self.assertEqual([p.role for p in self.client.windows()], ["main"])
        self.assertEqual(self.icon("main"), main_icon)
        # A frame of another host: the navigation policy may keep it from loading at all; when it
        # loads, it gets what the other hostile frames get.
        # By the page's load event every frame has run its first script or never will.
        self.result("yuklendi-hepsi")
        if self.results(etiket="cerceve", ad="host"):
            self.result("cerceve", ad="host", olay="bitti")
            self.assert_hostile_refused(self.results(etiket="cerceve", ad="host"), other_host)
        stays_true(lambda: set(self.env.opened_urls()) <= {f"{other_host}/dusman?ad=host"}, 1.0,
                "çerçevelerin istediği hiçbir adres açılmasın")


class PageObject(BridgeTest):
    def test_object_cannot_be_replaced_or_deleted_and_survives_broken_builtins(self):
        script = r"""
(async function () {
  "use strict";
  const original = window.morvellan;
  const r = {etiket: "nesne"};
  try { window.morvellan = {cagir: () => Promise.resolve("sahte")}; r.atama = "oldu"; } catch (e) { r.atama = e.name; }
  try { delete window.morvellan; r.silme = "oldu"; } catch (e) { r.silme = e.name; }
  try { Object.defineProperty(window, "morvellan", {value: {}}); r.tanim = "oldu"; } catch (e) { r.tanim = e.name; }
  try { original.cagir = () => Promise.resolve("sahte"); r.yontem = "oldu"; } catch (e) { r.yontem = e.name; }
  r.ayni = window.morvellan === original;
  r.donuk = Object.isFrozen(original);
  r.numaralanmaz = !Object.keys(window).includes("morvellan");
  await report(r);

  // The page breaks what the bridge would use; its calls still go through.
  window.fetch = () => Promise.reject(new Error("sahte fetch"));
  JSON.stringify = () => "{}";
  JSON.parse = () => ({kimlik: 1, tamam: "sahte"});
  EventTarget.prototype.dispatchEvent = () => true;
  EventTarget.prototype.addEventListener = () => {};
  Promise.prototype.then = function () { return this; };
  window.CustomEvent = function () {};
  encodeURIComponent = () => "";
  const broken = {etiket: "bozuk-yerlesikler"};
  try { broken.deger = await original.cagir("uygulama:surum", {}); } catch (e) { broken.hata = String(e); }
  try { await original.cagir("Bildir", {}); } catch (e) { broken.ret = String(e); }
  await report(broken);
})();
"""
        self.start(page("<h1>Nesne</h1>", script))
        r = self.result("nesne")
        self.assertEqual((r["atama"], r["silme"], r["tanim"], r["yontem"]),
                         ("TypeError", "TypeError", "TypeError", "TypeError"), r)
        self.assertTrue(r["ayni"] and r["donuk"] and r["numaralanmaz"], r)
        y = self.result("bozuk-yerlesikler")
        self.assertEqual(y.get("deger"), VERSION, y)
        self.assertEqual(y.get("ret"), NOT_ALLOWED.format("Bildir"), y)


class ServiceScripts(BridgeTest):
    def test_alert_confirm_prompt_notification_and_new_window_links(self):
        panel = self.panel
        body = f"""
<h1>Servisler</h1>
<a id="bos-panel" href="/notlar" target="_blank">Notlar yeni pencerede</a>
<a id="bos-dis" href="https://www.morvellan.com.tr/" target="_blank"><span id="ic">Web sitesi</span></a>
<a id="posta" href="mailto:destek@morvellan.com.tr" target="_blank">Destek</a>
<a id="ctrl" href="/musteriler">Müşteriler</a>
<iframe id="bos-cerceve"></iframe>
"""
        script = r"""
(async () => {
  const r = {etiket: "servisler"};
  r.alert = String(alert("Kaydedildi"));
  const answer = confirm("Poliçe silinsin mi?");
  r.confirm = answer;
  r.confirm_turu = typeof answer;
  let deleted = false;
  if (confirm("Poliçe silinsin mi?")) deleted = true;
  r.silindi = deleted;
  r.prompt = prompt("Ad?", "Ayşe");
  const n = new Notification("Hatırlatma", {body: "Notification gövdesi"});
  r.bildirim_basligi = n.title;
  r.izin = Notification.permission;
  r.izin_istegi = await Notification.requestPermission();
  const frame = document.getElementById("bos-cerceve").contentWindow;
  r.cerceve_confirm = frame.confirm("Çerçeveden?");
  r.cerceve_prompt = frame.prompt("Çerçeveden?");
  frame.alert("Çerçeveden");
  const click = (id, options) => document.getElementById(id).dispatchEvent(
      new MouseEvent("click", Object.assign({bubbles: true, cancelable: true, button: 0}, options)));
  r.bos_panel = click("bos-panel");
  r.bos_dis = click("ic");
  r.posta = click("posta");
  r.ctrl = click("ctrl", {ctrlKey: true});
  r.shift = click("ctrl", {shiftKey: true});
  await report(r);
  await proceed("son");
  await report(await attempt("son", "bildir", {baslik: "SON", metin: "son"}));
})();
"""
        self.start(page(body, script, placement=True))
        r = self.result("servisler")
        self.assertEqual(r["alert"], "undefined")
        self.assertIs(r["confirm"], False)
        self.assertEqual(r["confirm_turu"], "boolean")
        self.assertIs(r["silindi"], False)
        self.assertIsNone(r["prompt"])
        self.assertEqual((r["bildirim_basligi"], r["izin"], r["izin_istegi"]), ("Hatırlatma", "granted", "granted"))
        self.assertIs(r["cerceve_confirm"], False)
        self.assertIsNone(r["cerceve_prompt"])
        # dispatchEvent answers false when a listener cancelled the click: the script did.
        for name in ("bos_panel", "bos_dis", "posta", "ctrl", "shift"):
            self.assertIs(r[name], False, name)

        # A real click with the pointer on a new-window link.
        self.env.click_element(self.main_window, "bos-dis", page="/")
        self.env.click_element(self.main_window, "bos-panel", page="/")
        self.let_page_continue("son")
        self.assertEqual(self.result("son")["sonuc"], "tamam")
        self.env.wait_for_notification(lambda b: b["summary"] == "SON")
        self.assertEqual(self.notification_summaries(), ["SON"])
        stays_true(lambda: self.env.opened_urls() == [] and
                [p.role for p in self.client.windows()] == ["main"], 1.0,
                "hiçbir şey açılmasın")
        self.assertEqual(panel.requests("/notlar") + panel.requests("/musteriler"), [])

    def test_link_under_base_target_blank_does_not_open(self):
        self.start(page('<h1>Taban</h1><a id="notlar" href="/notlar">Notlar</a>',
                          'report({etiket: "hazir"});', head='<base target="_blank">', placement=True))
        self.result("hazir")
        self.env.click_element(self.main_window, "notlar", page="/")
        stays_true(lambda: self.env.opened_urls() == [] and
                [p.role for p in self.client.windows()] == ["main"], 1.5,
                "hiçbir şey açılmasın")
        self.assertEqual(self.panel.requests("/notlar"), [])


if __name__ == "__main__":
    import unittest
    unittest.main()
