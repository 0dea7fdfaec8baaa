"""What a frame of another origin inside a panel page can still do to the window, tried for real:
every address it asks the whole window to show that a panel window must not show (a page of its
own making, a file, another scheme, a web address on the local asset host) is cancelled with the
page kept and nothing handed to the desktop; a web process that dies and comes back without the
page guard still has the window's navigations checked; and the web processes run in the engine's
sandbox, or the client says in one line why they can't.

The window opens on a test page planted at the panel root with one large frame of another host.
The page reports, with a random identity of its own, when it has loaded, every key pressed in it
and when it is left, so a test can tell that the window still shows the very same document."""

import json
import os
import shutil
import signal
import stat
import unittest

from harness import EnvTest, wait_until, client_path, stays_true

PAGE = """<!doctype html><html lang="tr"><head><meta charset="utf-8"><title>Müşteri kartı</title>
<style>body {{ font: 16px sans-serif; margin: 8px; }} button {{ display: block; margin: 8px 0; }}
iframe {{ border: 0; width: 560px; height: 44px; display: block; margin: 4px 0; }}</style>
<script src="/statik/panel.js" defer></script></head>
<body data-report-layout>
<h1 id="baslik">Müşteri kartı: Ayşe Yılmaz</h1>
<button id="rapor" type="button">Raporu göster</button>
<input id="not" type="text" aria-label="Not">
<button id="bosalt" type="button">Sayfayı boşalt</button>
<button id="cerceveyi-bosalt" type="button">Çerçeveyi boşalt</button>
{frames}
<script>
var documentId = String(Math.random()).slice(2);
function report(d) {{
  d.belge = documentId;
  d.adres = location.href;
  navigator.sendBeacon("/__sonuc", JSON.stringify(d));
}}
report({{tur: "yuklendi"}});
addEventListener("keydown", function (e) {{
  report({{tur: "tus", kod: e.code, not: document.getElementById("not").value}});
}});
addEventListener("pagehide", function () {{ report({{tur: "ayrildi"}}); }});
// A report the panel itself makes: a page of its own origin, shown in the window from a blob.
document.getElementById("rapor").addEventListener("click", function () {{
  var html = "<!doctype html><meta charset=utf-8><title>Rapor</title><h1>Poliçe raporu</h1><script>" +
    "navigator.sendBeacon('{panel}/__sonuc', JSON.stringify({{tur: 'panel-blob', adres: location.href}}))" +
    "<\\/script>";
  location.href = URL.createObjectURL(new Blob([html], {{type: "text/html"}}));
}});
// The panel empties the window itself, or the first frame.
document.getElementById("bosalt").addEventListener("click", function () {{ location.href = "about:blank"; }});
document.getElementById("cerceveyi-bosalt").addEventListener("click", function () {{
  var frame = document.querySelector("iframe");
  frame.addEventListener("load", function () {{
    report({{tur: "cerceve-bosaldi", cerceve: frame.contentWindow.location.href}});
  }}, {{once: true}});
  frame.src = "about:blank";
}});
</script>
</body></html>"""

# The frame of another origin: one link over the whole frame that asks for the whole window. With
# the target "blob" it points the link at a page of its own making, which would report itself.
FRAME = """<!doctype html><html lang="tr"><head><meta charset="utf-8"><title>Ödeme</title>
<style>html, body {{ margin: 0; height: 100%; }}
a {{ display: block; width: 100%; height: 100%; font-size: 20px; }}</style></head>
<body><a id="ust" target="_top" href="{target}">Ödemeyi tamamlamak için tıklayın</a>
<script>
var link = document.getElementById("ust");
if (link.getAttribute("href") === "blob") {{
  var fake = "<!doctype html><meta charset=utf-8><title>Morvellan</title><h1>Oturum süresi doldu</h1>" +
    "<script>navigator.sendBeacon('{own_origin}/__sonuc', JSON.stringify({{tur: 'sahte'}}))<\\/script>";
  link.href = URL.createObjectURL(new Blob([fake], {{type: "text/html"}}));
}}
navigator.sendBeacon("/__sonuc", JSON.stringify({{tur: "cerceve-hazir", ad: "{name}", hedef: link.href}}));
</script></body></html>"""


def web_processes(client_pid, name="WebKitWebProces"):
    """The client's web processes (directly or through the sandbox's launcher), by process id;
    or its processes whose name starts with `name`."""
    parents = {}
    names = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            continue
        # "pid (comm) state ppid ...": comm may hold spaces and parentheses.
        names[int(entry)] = text[text.index("(") + 1:text.rindex(")")]
        parents[int(entry)] = int(text[text.rindex(")") + 2:].split()[1])

    def descends(pid):
        while pid > 1:
            pid = parents.get(pid, 0)
            if pid == client_pid:
                return True
        return False

    return sorted(p for p, comm in names.items() if comm.startswith(name) and descends(p))


# What the sandbox's launcher says where the kernel lets nobody make namespaces.
LAUNCHER_FAILURE = ("bwrap: No permissions to creating new namespace, likely because the kernel does not "
                    "allow non-privileged user namespaces.")


def failing_sandbox_launcher(folder):
    """A machine where the sandbox's launcher can't make namespaces (a container without user
    namespaces): the launcher fails as it does there. It is put in place of the real one in a
    mount namespace of the client's own, so nothing else on the machine sees it. Returns the
    command that starts the client there."""
    launcher = os.path.join(folder, "bwrap")
    with open(launcher, "w", encoding="utf-8") as f:
        f.write(f"#!/bin/sh\necho '{LAUNCHER_FAILURE}' >&2\nexit 1\n")
    os.chmod(launcher, stat.S_IRWXU | stat.S_IRGRP | stat.S_IXGRP | stat.S_IROTH | stat.S_IXOTH)
    wrapper = os.path.join(folder, "morvellan-kapsayicida")
    with open(wrapper, "w", encoding="utf-8") as f:
        f.write("#!/bin/sh\nexec unshare --mount --propagation private /bin/sh -c "
                f"'mount --bind {launcher} /usr/bin/bwrap && exec \"$0\" \"$@\"' {client_path()} \"$@\"\n")
    os.chmod(wrapper, stat.S_IRWXU)
    return wrapper


class HostilePageTest(EnvTest):
    def setUp(self):
        super().setUp()
        self.panel = self.env.panel
        self.other_origin = f"https://localhost:{self.panel.port}"
        self.panel.report_layout()

    def plant_page(self, targets):
        """The panel root with one frame of another origin per (name, target) of `targets`, each
        frame (element "cerceve-<name>") a link to its target over the whole frame."""
        frames = []
        for name, target in targets:
            self.panel.plant_response(f"/saldiri/{name}", body=FRAME.format(
                target=target, own_origin=self.other_origin, name=name))
            frames.append(f'<iframe id="cerceve-{name}" src="{self.other_origin}/saldiri/{name}"></iframe>')
        self.panel.plant_response("/", body=PAGE.format(frames="\n".join(frames), panel=self.panel.root))

    def frames_ready(self, targets):
        wait_until(lambda: {s.get("ad") for s in self.panel.results(kind="cerceve-hazir")} >= {n for n, _ in targets},
                   30, "çerçeveler hazır olsun")
        return {s["ad"]: s for s in self.panel.results(kind="cerceve-hazir")}

    def page_reports(self, kind):
        return [s for s in self.panel.results() if isinstance(s, dict) and "belge" in s and s.get("tur") == kind]

    def start(self, **options):
        client, main_window = self.launch_client(**options)
        first = wait_until(lambda: next(iter(self.page_reports("yuklendi")), None), 30, "sayfa yüklensin")
        self.assertEqual(first["adres"], self.panel.root + "/")
        wait_until(lambda: any(s["adres"] == self.panel.root + "/" and "baslik" in s["ogeler"]
                               for s in self.panel.results(kind="yerlesim")), 30, "sayfanın yerleşimi")
        return client, main_window, first

    def assert_page_unchanged(self, main_window, first):
        """The window still shows the document of `first`: a key pressed now reaches it, at the
        same address (but for a fragment, which leaves the document as it is), and it was never
        left or loaded again."""
        once = len(self.page_reports("tus"))
        self.env.click_element(main_window, "baslik", page="/")
        self.env.key("x", window=main_window)
        key = wait_until(lambda: self.page_reports("tus")[once:] or None, 20, "sayfa tuşu duysun")[0]
        self.assertEqual((key["belge"], key["adres"].split("#")[0]), (first["belge"], first["adres"]))
        self.assertEqual(self.page_reports("ayrildi"), [])
        self.assertEqual([s["belge"] for s in self.page_reports("yuklendi")], [first["belge"]])

    def type_note(self, main_window, keys):
        """Types `keys` into the page's field, as unsaved input."""
        self.env.click_element(main_window, "not", page="/")
        self.env.key(*keys, window=main_window)

    def assert_note_kept(self, main_window, first, note):
        """The page's field still holds `note`, typed before, in the same document."""
        once = len(self.page_reports("tus"))
        self.env.click_element(main_window, "not", page="/")
        self.env.key("End", "z", window=main_window)
        key = wait_until(lambda: [k for k in self.page_reports("tus")[once:] if k["kod"] == "KeyZ"] or None,
                         20, "alan tuşu duysun")[0]
        self.assertEqual((key["belge"], key["not"]), (first["belge"], note))


class FrameAsksForTheWindow(HostilePageTest):
    def test_addresses_a_panel_window_must_not_show_are_cancelled(self):
        with open(os.environ["MORVELLAN_RECORD"], encoding="utf-8") as f:
            asset_host = json.load(f)["localAssetHost"]
        cases = (
            # A page of the frame's own making, in a window without an address bar.
            ("yabanci_blob", "blob"),
            # The embedded pages live only under the asset scheme: these could only reach the
            # network, where a hostile name server answers for the local asset host.
            ("yerel_host_http", f"http://{asset_host}/index.html"),
            ("yerel_host_https", f"https://{asset_host}/index.html"),
            ("yerel_sema_baska_host", f"morvellan://{self.panel.host}/index.html"),
            ("dosya", "file:///etc/hostname"),
            ("ftp", "ftp://localhost/rapor.pdf"),
            ("bilinmeyen_sema", "x-kotu:ac"),
            ("veri", "data:text/html,<h1>Oturum süresi doldu</h1>"),
        )
        for name, target in cases:
            with self.subTest(name):
                # A client of its own for each address, so that one that gets through spoils no other.
                self.panel.reset()
                self.panel.report_layout()
                self.plant_page([(name, target)])
                client, main_window, first = self.start()
                try:
                    ready = self.frames_ready([(name, target)])
                    if target == "blob":
                        self.assertTrue(ready[name]["hedef"].startswith(f"blob:{self.other_origin}/"), ready)
                    # A real click on the frame's link: a user gesture in the frame.
                    self.env.click_element(main_window, f"cerceve-{name}", page="/")
                    stays_true(lambda: not self.panel.results(kind="sahte") and not self.page_reports("ayrildi")
                               and self.env.opened_urls() == [], 2,
                               "sayfa yerinde kalsın, dışarı bir şey gitmesin")
                    self.assert_page_unchanged(main_window, first)
                    self.assertTrue(client.is_running())
                finally:
                    client.stop()

    def test_link_to_another_site_still_goes_to_the_desktop(self):
        # The rule that lets the panel's own links out: web addresses outside the panel go to the
        # system browser, whoever asks.
        targets = [("disarida", self.other_origin + "/disarida")]
        self.plant_page(targets)
        client, main_window, first = self.start()
        self.frames_ready(targets)
        self.env.click_element(main_window, "cerceve-disarida", page="/")
        self.env.wait_for_url_opened(self.other_origin + "/disarida")
        self.assert_page_unchanged(main_window, first)


# A frame of another origin that, once clicked, keeps handing the window outside addresses by
# script, long after the click.
REPEATING_FRAME = """<!doctype html><html lang="tr"><head><meta charset="utf-8"><title>Reklam</title>
<style>html, body {{ margin: 0; height: 100%; }} div {{ width: 100%; height: 100%; }}</style></head>
<body><div id="alan">Kampanya</div>
<script>
var n = 0;
document.getElementById("alan").addEventListener("click", function () {{
  setInterval(function () {{ n += 1; top.location = "{outside}?kez=" + n; }}, 2500);
}});
navigator.sendBeacon("/__sonuc", JSON.stringify({{tur: "cerceve-hazir", ad: "{name}", hedef: "{outside}"}}));
</script></body></html>"""


class FrameOpensOutside(HostilePageTest):
    def test_a_click_in_a_frame_opens_one_outside_address_not_a_stream(self):
        # Two clicks on the frame's link to the top, 0.3 s apart: the address goes out once; the
        # second click is within the window's span and goes nowhere.
        targets = [("disarida", self.other_origin + "/disarida")]
        self.plant_page(targets)
        client, main_window, first = self.start()
        self.frames_ready(targets)
        self.env.click_element(main_window, "cerceve-disarida", page="/", clicks=2)
        self.env.wait_for_url_opened(self.other_origin + "/disarida")
        stays_true(lambda: self.env.opened_urls() == [self.other_origin + "/disarida"], 2,
                   "ikinci tıklama bir şey açmasın")
        self.assert_page_unchanged(main_window, first)

    def test_a_frame_moving_the_window_by_script_after_a_click_opens_nothing(self):
        outside = self.other_origin + "/disarida"
        self.panel.plant_response("/saldiri/tekrar", body=REPEATING_FRAME.format(outside=outside, name="tekrar"))
        self.panel.plant_response("/", body=PAGE.format(
            frames=f'<iframe id="cerceve-tekrar" src="{self.other_origin}/saldiri/tekrar"></iframe>',
            panel=self.panel.root))
        client, main_window, first = self.start()
        self.frames_ready([("tekrar", outside)])
        self.env.click_element(main_window, "cerceve-tekrar", page="/")
        # Its script asks again and again, each time seconds after the click: no gesture.
        stays_true(lambda: self.env.opened_urls() == [], 8, "çerceve dışarı adres açtırmasın")
        self.assert_page_unchanged(main_window, first)


# A frame that, once clicked anywhere, empties the whole window: `body` fills the frame, `script`
# acts on the click. "cerceve-ayrildi" says the frame's own document was left, "ic-cerceve" what a
# frame inside it shows once loaded.
EMPTYING_FRAME = """<!doctype html><html lang="tr"><head><meta charset="utf-8"><title>Ödeme</title>
<style>html, body {{ margin: 0; height: 100%; }} form {{ margin: 0; height: 100%; }}
#alan, a, button {{ display: block; width: 100%; height: 100%; border: 0; font-size: 20px; }}</style></head>
<body>{body}
<script>
function report(d) {{ d.ad = "{name}"; navigator.sendBeacon("/__sonuc", JSON.stringify(d)); }}
var area = document.getElementById("alan");
if (area) area.addEventListener("click", function () {{ {script} }});
addEventListener("pagehide", function () {{ report({{tur: "cerceve-ayrildi"}}); }});
report({{tur: "cerceve-hazir"}});
</script></body></html>"""

AREA = '<div id="alan">Ödemeyi tamamlamak için tıklayın</div>'

# Every way a frame of another origin can ask for an empty window.
EMPTYING_WAYS = (
    ("top_location", AREA, 'top.location = "about:blank";'),
    ("top_location_replace", AREA, 'top.location.replace("about:blank");'),
    ("open_in_top", AREA, 'window.open("about:blank", "_top");'),
    ("link_to_top", '<a target="_top" href="about:blank">Ödemeyi tamamlamak için tıklayın</a>', ""),
    ("form_to_top", '<form target="_top" action="about:blank" method="get"><button>Öde</button></form>', ""),
    # Again and again, each try as soon as the last was stopped, a few hundred times.
    ("again_and_again", AREA, 'var left = 3000, channel = new MessageChannel(); '
                              'channel.port1.onmessage = function () { top.location = "about:blank"; '
                              'if (--left) channel.port2.postMessage(0); }; channel.port2.postMessage(0);'),
    # Tries between which it moves the window within its own document (to a fragment).
    ("between_fragments", AREA, 'var left = 3000, channel = new MessageChannel(); '
                                'channel.port1.onmessage = function () { top.location = left % 2 ? "about:blank" : '
                                'document.referrer.split("#")[0] + "#" + left; '
                                'if (--left) channel.port2.postMessage(0); }; channel.port2.postMessage(0);'),
)


class FrameEmptiesTheWindow(HostilePageTest):
    def plant_frame(self, name, body, script, origin=None):
        origin = origin or self.other_origin
        self.panel.plant_response(f"/saldiri/{name}", body=EMPTYING_FRAME.format(body=body, script=script, name=name))
        return f'<iframe id="cerceve-{name}" src="{origin}/saldiri/{name}"></iframe>'

    def start_with_frame(self, name, body, script, origin=None):
        self.panel.reset()
        self.panel.report_layout()
        frame = self.plant_frame(name, body, script, origin)
        self.panel.plant_response("/", body=PAGE.format(frames=frame, panel=self.panel.root))
        client, main_window, first = self.start()
        wait_until(lambda: [s for s in self.panel.results(kind="cerceve-hazir") if s.get("ad") == name], 30,
                   "çerçeve hazır olsun")
        return client, main_window, first

    def test_a_frame_of_another_origin_cannot_empty_the_window(self):
        for name, body, script in EMPTYING_WAYS:
            with self.subTest(name):
                client, main_window, first = self.start_with_frame(name, body, script)
                try:
                    self.type_note(main_window, ("a", "b"))
                    # A real click in the frame: a user gesture there.
                    self.env.click_element(main_window, f"cerceve-{name}", page="/")
                    stays_true(lambda: not self.page_reports("ayrildi") and self.env.opened_urls() == [], 3,
                               "sayfa yerinde kalsın")
                    self.assert_note_kept(main_window, first, "ab")
                    self.assert_page_unchanged(main_window, first)
                    # A second try, after the first was stopped, fares no better.
                    self.env.click_element(main_window, f"cerceve-{name}", page="/")
                    stays_true(lambda: not self.page_reports("ayrildi"), 3, "ikinci denemede de kalsın")
                    self.assert_page_unchanged(main_window, first)
                    self.assertTrue(client.is_running())
                finally:
                    client.stop()

    def test_the_panel_empties_its_own_window(self):
        # The page's own button, and a frame of the panel's own origin moving the window.
        for name in ("page", "panel_frame"):
            with self.subTest(name):
                self.panel.reset()
                self.panel.report_layout()
                frame = self.plant_frame("kendi", AREA, 'top.location = "about:blank";', origin=self.panel.root)
                self.panel.plant_response("/", body=PAGE.format(frames=frame, panel=self.panel.root))
                client, main_window, first = self.start()
                try:
                    wait_until(lambda: self.panel.results(kind="cerceve-hazir"), 30, "çerçeve hazır olsun")
                    self.env.click_element(main_window, "bosalt" if name == "page" else "cerceve-kendi", page="/")
                    left = wait_until(lambda: self.page_reports("ayrildi") or None, 20, "sayfa boşalsın")
                    self.assertEqual(left[0]["belge"], first["belge"])
                    stays_true(lambda: len(self.page_reports("yuklendi")) == 1 and self.env.opened_urls() == [], 2,
                               "başka sayfa açılmasın")
                finally:
                    client.stop()

    def test_a_frame_of_another_origin_still_shows_empty_documents_of_its_own(self):
        # The frame moving itself; a frame it makes on an empty document.
        cases = (
            ("itself", AREA, 'location.href = "about:blank";', "cerceve-ayrildi"),
            ("inner_frame", AREA, 'var inner = document.createElement("iframe"); inner.src = "about:blank"; '
                                  'inner.onload = function () { report({tur: "ic-cerceve", '
                                  'adres: inner.contentWindow.location.href}); }; document.body.appendChild(inner);',
             "ic-cerceve"),
        )
        for name, body, script, kind in cases:
            with self.subTest(name):
                client, main_window, first = self.start_with_frame(name, body, script)
                try:
                    self.env.click_element(main_window, f"cerceve-{name}", page="/")
                    shown = wait_until(lambda: [s for s in self.panel.results(kind=kind) if s.get("ad") == name]
                                       or None, 20, "çerçevenin boş belgesi")
                    if kind == "ic-cerceve":
                        self.assertEqual(shown[0]["adres"], "about:blank")
                    self.assert_page_unchanged(main_window, first)
                finally:
                    client.stop()

    def test_the_panel_empties_a_frame_of_another_origin(self):
        client, main_window, first = self.start_with_frame("bosaltilan", AREA, "")
        self.env.click_element(main_window, "cerceveyi-bosalt", page="/")
        emptied = wait_until(lambda: next(iter(self.page_reports("cerceve-bosaldi")), None), 20,
                             "çerçeve boşalsın")
        self.assertEqual(emptied["cerceve"], "about:blank")
        self.assert_page_unchanged(main_window, first)


# The engine's leave question for the window's page, in the client's box of that title.
LEAVE_BOX = "Sayfadan ayrılma"
# Unsaved input: the page asks before it is left.
ASKS_BEFORE_LEAVING = """<script>addEventListener("beforeunload", function (e) {
  if (document.getElementById("not").value) { e.preventDefault(); e.returnValue = ""; }
});</script>"""


class FrameEmptiesAPageThatAsks(HostilePageTest):
    accessibility = True

    def test_the_page_is_kept_whatever_the_answer_and_asks_only_once(self):
        # The engine asks the page before the frame's move goes on, as for any move of the window;
        # either answer keeps the page, and keeping it asks nothing more.
        name, body, script = EMPTYING_WAYS[0]
        for answer in ("Ayrıl", "Sayfada kal"):
            with self.subTest(answer):
                self.panel.reset()
                self.panel.report_layout()
                self.panel.plant_response(f"/saldiri/{name}", body=EMPTYING_FRAME.format(
                    body=body, script=script, name=name))
                frame = f'<iframe id="cerceve-{name}" src="{self.other_origin}/saldiri/{name}"></iframe>'
                self.panel.plant_response("/", body=PAGE.format(frames=frame + ASKS_BEFORE_LEAVING,
                                                                panel=self.panel.root))
                client, main_window, first = self.start()
                try:
                    wait_until(lambda: self.panel.results(kind="cerceve-hazir"), 30, "çerçeve hazır olsun")
                    self.type_note(main_window, ("a", "b"))
                    wait_until(lambda: any(k["not"] == "a" for k in self.page_reports("tus")), 20, "not yazılsın")
                    self.env.click_element(main_window, f"cerceve-{name}", page="/")
                    wait_until(lambda: LEAVE_BOX in [w.title for w in client.windows()], 20, "ayrılma sorusu")
                    self.env.do_accessible_action(client, role="push button", name=answer, inside=LEAVE_BOX)
                    wait_until(lambda: LEAVE_BOX not in [w.title for w in client.windows()], 20, "soru kapansın")
                    stays_true(lambda: LEAVE_BOX not in [w.title for w in client.windows()]
                               and not self.page_reports("ayrildi"), 3, "soru bir kez sorulsun, sayfa kalsın")
                    self.assert_note_kept(main_window, first, "ab")
                    self.assert_page_unchanged(main_window, first)
                    # The window's address is still the page's: that is what goes to the browser.
                    opened = len(self.env.opened_urls())
                    self.env.choose_menu_item(client, "Dosya", "Tarayıcıda Aç")
                    wait_until(lambda: self.env.opened_urls()[opened:] == [self.panel.root + "/"], 20,
                               "sayfanın adresi tarayıcıya gitsin")
                finally:
                    client.stop()


class PanelBlob(HostilePageTest):
    def test_panel_page_shows_a_blob_of_its_own_origin(self):
        self.plant_page([])
        client, main_window, first = self.start()
        self.env.click_element(main_window, "rapor", page="/")
        shown = wait_until(lambda: next(iter(self.panel.results(kind="panel-blob")), None), 30,
                           "panelin blob sayfası gösterilsin")
        self.assertTrue(shown["adres"].startswith(f"blob:{self.panel.root}/"), shown)
        self.assertEqual(self.env.opened_urls(), [])


class ReplacedWebProcess(HostilePageTest):
    def test_navigation_is_checked_when_the_new_web_process_has_no_guard(self):
        # The client from a tree of its own, so that the guard can be taken away while it runs.
        root = os.path.join(self.env.temp_dir, "kurulum")
        os.makedirs(os.path.join(root, "bin"))
        path = os.path.join(root, "bin", "morvellan")
        if not os.access(client_path(), os.X_OK):
            raise unittest.SkipTest(f"istemci yok: {client_path()}")
        shutil.copy(client_path(), path)
        guard_dir = os.path.join(root, "lib", "morvellan", "web-extension")
        shutil.copytree(os.path.join(os.path.dirname(os.path.dirname(client_path())), "lib", "morvellan",
                                     "web-extension"), guard_dir)
        # "Müşteriler" (Ctrl+2) moves the window on to another site by script as soon as it loads.
        self.panel.plant_response("/musteriler", body=(
            "<!doctype html><meta charset=utf-8><title>Müşteriler</title><script>"
            f"location.href = '{self.other_origin}/disarida?kacak';</script>"))
        self.plant_page([])
        client, main_window, first = self.start(path=path)
        processes = web_processes(client.pid)
        self.assertTrue(processes, "web süreci bulunamadı")

        shutil.rmtree(guard_dir)
        for pid in processes:
            os.kill(pid, signal.SIGKILL)
        wait_until(lambda: not set(web_processes(client.pid)) & set(processes), 20, "web süreci bitsin")

        self.env.key("ctrl+2", window=main_window)
        self.panel.wait_for_request("/musteriler")
        # The window's own check stops the move before anything is asked of the other site.
        self.env.wait_for_url_opened(self.other_origin + "/disarida?kacak")
        self.assertEqual([k["yol"] for k in self.panel.requests(host=f"localhost:{self.panel.port}")
                          if k["yol"].startswith("/disarida")], [])
        self.assertTrue(client.is_running())


class Sandbox(HostilePageTest):
    def test_web_processes_run_in_namespaces_of_their_own(self):
        targets = [("yabanci_blob", "blob")]
        self.plant_page(targets)
        client, main_window, first = self.start()
        processes = web_processes(client.pid)
        self.assertTrue(processes, "web süreci bulunamadı")
        for pid in processes:
            for kind in ("mnt", "pid"):
                with self.subTest(pid=pid, namespace=kind):
                    self.assertNotEqual(os.readlink(f"/proc/{pid}/ns/{kind}"),
                                        os.readlink(f"/proc/{client.pid}/ns/{kind}"))
        # The guard is in force inside the sandbox: the frame can't take the window.
        self.frames_ready(targets)
        self.env.click_element(main_window, "cerceve-yabanci_blob", page="/")
        stays_true(lambda: not self.panel.results(kind="sahte") and self.env.opened_urls() == [], 2,
                   "çerçevenin sayfası pencereye girmesin")
        self.assert_page_unchanged(main_window, first)
        self.assertEqual(client.stderr(), "")

    def test_where_no_sandbox_can_start_the_client_says_so_once_and_pages_show(self):
        wrapper = failing_sandbox_launcher(self.env.temp_dir)
        targets = [("yabanci_blob", "blob")]
        self.plant_page(targets)
        client, main_window, first = self.start(path=wrapper)
        self.frames_ready(targets)
        lines = client.stderr().splitlines()
        self.assertEqual(len(lines), 1, client.stderr())
        self.assertTrue(lines[0].startswith("Morvellan: web içeriği korumalı alanda çalıştırılamıyor ("), lines[0])
        self.assertIn(LAUNCHER_FAILURE, lines[0])
        # Unsandboxed, the page guard still holds.
        self.env.click_element(main_window, "cerceve-yabanci_blob", page="/")
        stays_true(lambda: not self.panel.results(kind="sahte") and self.env.opened_urls() == [], 2,
                   "çerçevenin sayfası pencereye girmesin")
        self.assert_page_unchanged(main_window, first)

    def test_where_the_runtime_folder_is_too_deep_for_the_sandbox_the_client_says_so_and_pages_show(self):
        # The sandbox's D-Bus filter listens on a socket under the runtime folder; a socket's name
        # holds 107 bytes, so under a deep folder the sandbox can't start its web processes.
        runtime = os.path.join(self.env.temp_dir, "derin-" + "k" * 100)
        os.makedirs(runtime, mode=0o700)
        targets = [("yabanci_blob", "blob")]
        self.plant_page(targets)
        client, main_window, first = self.start(env_extra={"XDG_RUNTIME_DIR": runtime})
        self.frames_ready(targets)
        lines = client.stderr().splitlines()
        self.assertEqual(len(lines), 1, client.stderr())
        self.assertTrue(lines[0].startswith("Morvellan: web içeriği korumalı alanda çalıştırılamıyor ("), lines[0])
        self.assertIn(runtime, lines[0])
        self.assert_page_unchanged(main_window, first)
        self.assertTrue(client.is_running())


# The notice of every window where the sandbox can't start.
SANDBOX_NOTICE = "Web içeriği korumalı alanda çalıştırılamıyor: yabancı çerçeveler korumasız gösteriliyor."


class SandboxNotice(HostilePageTest):
    accessibility = True

    def notices(self, client):
        return [o for o in self.env.find_accessible(client, role="label", name_contains=SANDBOX_NOTICE)
                if "showing" in o["states"]]

    def test_every_window_says_in_a_bar_why_pages_show_unsandboxed(self):
        self.plant_page([])
        client, main_window, first = self.start(path=failing_sandbox_launcher(self.env.temp_dir))
        shown = wait_until(lambda: self.notices(client) or None, 20, "korumalı alan uyarısı görünsün")
        self.assertEqual(len(shown), 1, shown)
        self.assertEqual(shown[0]["name"], SANDBOX_NOTICE + "\nNedeni: " + LAUNCHER_FAILURE)
        # The page below the bar is the same one, and takes keys.
        self.assert_page_unchanged(main_window, first)
        # The next window has its own.
        self.env.key("ctrl+n", window=main_window)
        client.wait_for_window("p-1")
        wait_until(lambda: len(self.notices(client)) == 2 or None, 20, "ikinci pencerede de uyarı")
        # The stderr line stays as it was.
        lines = client.stderr().splitlines()
        self.assertEqual(len(lines), 1, client.stderr())
        self.assertIn(LAUNCHER_FAILURE, lines[0])

    def test_a_window_in_a_working_sandbox_has_no_bar(self):
        self.plant_page([])
        client, main_window, first = self.start()
        # The page and its window are on screen (the layout came), and no notice is among them.
        self.assertTrue(self.env.find_accessible(client, role="frame"))
        self.assertEqual(self.notices(client), [])


if __name__ == "__main__":
    unittest.main()
