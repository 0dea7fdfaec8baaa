"""The local start page in the real client: opening on the panel root when online, the offline
notice and its way out, the product mark's pulse, and what the window looks like."""

import os
import unittest

import gi

from harness import EnvTest, wait_until, stays_true

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

BACKGROUND = (0x0B, 0x2E, 0x30)
WHITE = (0xFF, 0xFF, 0xFF)
BUTTON = (0x6E, 0xE7, 0xCF)
PARAGRAPH = (0xA7, 0xC3, 0xC0)
# The mark's white sheet drawn at opacity 0.5 over the page background.
DIMMED_SHEET = (133, 151, 152)
# The window's own theme colour and the engine's white: what a flash before the page would show.
LIGHT_COLORS = {(0xF6, 0xF5, 0xF4), WHITE}

OPENING = "Morvellan açılıyor…"
NO_CONNECTION = "İnternet bağlantısı yok"
PARAGRAPH_TEXT = ("Morvellan'u kullanmak için internete bağlı olmanız gerekiyor. "
                  "Bağlantı gelince uygulama kendiliğinden açılır.")
RETRY = "Tekrar dene"
# One cycle of the pulse is 1.6 s: a still mark must stay still for longer than that.
PULSE_CYCLE = 1.6

# A panel root that tells the test what the window's history holds, then tries to go back; if
# the page is still there a second later, going back did nothing.
BACK_PAGE = """<!doctype html><meta charset="utf-8"><title>Pano</title><script>
function report(d) {
  d.tur = "geri";
  fetch("/__sonuc", {method: "POST", body: JSON.stringify(d)});
}
report({adim: "yuklendi", adres: location.href, uzunluk: history.length});
setTimeout(function () {
  history.back();
  setTimeout(function () { report({adim: "kaldi", adres: location.href}); }, 1000);
}, 300);
</script><p>Pano</p>"""

# A panel root with no background of its own: it shows the web view's colour.
NO_BACKGROUND_PAGE = "<!doctype html><meta charset=\"utf-8\"><title>Pano</title><p>Pano</p>"


class Snapshot:
    """The client area of one window, read from a screenshot of the display."""

    def __init__(self, env, window, name):
        path = os.path.join(env.temp_dir, f"{name}.png")
        env.display.run("/usr/bin/import", "-display", env.display.name, "-window", "root",
                             "-crop", f"{window.width}x{window.height}+{window.x}+{window.y}",
                             "+repage", path)
        pb = GdkPixbuf.Pixbuf.new_from_file(path)
        self.width, self.height = pb.get_width(), pb.get_height()
        self._rowstride, self._channels = pb.get_rowstride(), pb.get_n_channels()
        self._pixels = pb.get_pixels()

    def color(self, x, y):
        o = y * self._rowstride + x * self._channels
        return tuple(self._pixels[o:o + 3])

    def pixels_of(self, color, alan=None):
        """(x, y) of every pixel of exactly this colour, within alan=(x0, y0, x1, y1)."""
        x0, y0, x1, y1 = alan or (0, 0, self.width, self.height)
        return [(x, y) for y in range(max(y0, 0), min(y1, self.height))
                for x in range(max(x0, 0), min(x1, self.width)) if self.color(x, y) == color]

    def box(self, color, alan=None):
        n = self.pixels_of(color, alan)
        if not n:
            return None
        return (min(x for x, _ in n), min(y for _, y in n), max(x for x, _ in n) + 1,
                max(y for _, y in n) + 1)

    def background(self):
        """A point of the web view away from the centred content (the menu bar is at the top)."""
        return self.color(20, self.height - 20)

    def color_share(self, color):
        """Share of pixels (sampled every 4th in both directions) of exactly this colour."""
        sample = [self.color(x, y) for y in range(0, self.height, 4)
                 for x in range(0, self.width, 4)]
        return sum(1 for r in sample if r == color) / len(sample)

    def fingerprint(self):
        return bytes(self._pixels)


def reduce_motion(env):
    """The desktop setting that asks programs for less motion (prefers-reduced-motion in pages)."""
    dir_path = os.path.join(env.xdg_config, "gtk-3.0")
    os.makedirs(dir_path, exist_ok=True)
    with open(os.path.join(dir_path, "settings.ini"), "w", encoding="utf-8") as f:
        f.write("[Settings]\ngtk-enable-animations=false\n")


def wait_until_painted(env, window, name):
    """Waits until the page has painted its text (white heading pixels on the background)."""
    last = {}

    def ready():
        g = Snapshot(env, window, name)
        last.update(background=g.background(), white=len(g.pixels_of(WHITE)))
        return g if last["background"] == BACKGROUND and last["white"] > 100 else None
    try:
        return wait_until(ready, 30, "başlangıç sayfası çizilsin")
    except AssertionError as error:
        raise AssertionError(f"{error} (son kare: {last})") from None


class OnlineStart(EnvTest):
    def test_opens_panel_root_and_back_does_not_return_to_start_page(self):
        panel = self.env.panel
        panel.plant_response("/", body=BACK_PAGE)
        self.launch_client()

        loaded = panel.wait_for_result(lambda s: s.get("tur") == "geri" and s["adim"] == "yuklendi",
                                     description="panel kökü yüklensin")
        self.assertEqual(loaded["adres"], panel.url("/"))
        # The start page replaced itself: it is not an entry of the window's history.
        self.assertEqual(loaded["uzunluk"], 1)

        stayed = panel.wait_for_result(lambda s: s.get("tur") == "geri" and s["adim"] == "kaldi",
                                  description="geri gidildikten sonra panel kökü yerinde kalsın")
        self.assertEqual(stayed["adres"], panel.url("/"))
        # Had Back reached the start page, it would have sent the window to the root again.
        self.assertEqual(len(panel.requests("/")), 1)
        self.assertEqual(
            len([s for s in panel.results(kind="geri") if s["adim"] == "yuklendi"]), 1)

    def test_panel_page_shows_on_engines_white_background(self):
        # The page's dark colour is the view's only while the start page shows.
        self.env.panel.plant_response("/", body=NO_BACKGROUND_PAGE)
        client, window = self.launch_client()
        self.env.panel.wait_for_request("/")
        wait_until(lambda: Snapshot(self.env, window, "panel").background() == WHITE, 30,
              "zeminsiz panel sayfası beyaz zeminde görünsün")


def make_panel_root_a_download(env):
    """Online, but the panel root answers with a file: the web view downloads it instead of
    leaving the start page, which stays in its opening state with no navigation pending (while
    one is pending, a web view without compositing stops painting the page it leaves)."""
    env.panel.plant_response("/", body="pano", headers={
        "Content-Type": "text/plain", "Content-Disposition": "attachment; filename=pano.txt"})


# A panel page that tries to reach the start page: read it, frame it, go to it.
REACH_FOR_START_PAGE = """<!doctype html><meta charset="utf-8"><title>Pano</title><body><script>
var target = "morvellan://%s/index.html";
function report(d) {
  d.tur = "yerel";
  fetch("/__sonuc", {method: "POST", body: JSON.stringify(d)});
}
fetch(target).then(function (r) { report({adim: "okuma", basarili: true, durum: r.status}); },
                  function () { report({adim: "okuma", basarili: false}); });
var frame = document.createElement("iframe");
frame.src = target;
document.body.appendChild(frame);
setTimeout(function () {
  location.href = target;
  setTimeout(function () { report({adim: "kaldi", adres: location.href}); }, 1500);
}, 1500);
</script>"""


class RemoteAccessToStartPage(EnvTest):
    def test_panel_page_cannot_read_frame_or_open_start_page(self):
        panel = self.env.panel
        panel.plant_response("/", body=REACH_FOR_START_PAGE % self.env.record["localAssetHost"])
        self.launch_client()
        fetched = panel.wait_for_result(lambda s: s.get("tur") == "yerel" and s["adim"] == "okuma")
        self.assertFalse(fetched["basarili"], fetched)
        stayed = panel.wait_for_result(lambda s: s.get("tur") == "yerel" and s["adim"] == "kaldi")
        self.assertEqual(stayed["adres"], panel.url("/"))
        # A start page that loaded in the frame or the window would have gone on to the root.
        self.assertEqual(len(panel.requests("/")), 1)


class StartupAppearance(EnvTest):
    accessibility = True

    def setUp(self):
        super().setUp()
        make_panel_root_a_download(self.env)

    def test_shows_page_color_from_first_frame_and_opening_text(self):
        client = self.env.start_client()
        window = client.wait_for_window("main")
        # From the first frame on the window shows the page's colour, never a light flash.
        frames = []

        def drawn():
            g = Snapshot(self.env, window, f"acilis-{len(frames)}")
            frames.append(g.background())
            return g if g.background() == BACKGROUND and len(g.pixels_of(WHITE)) > 100 else None
        g = wait_until(drawn, 30, "açılış ekranı çizilsin")
        self.assertFalse(LIGHT_COLORS & set(frames), f"açık renkli kare: {frames}")

        self.env.panel.wait_for_request("/")
        self.assertGreater(g.color_share(BACKGROUND), 0.9)
        self.assertEqual(g.pixels_of(BUTTON), [], "çevrimdışı düğmesi görünmemeli")
        self.assertEqual(g.pixels_of(PARAGRAPH), [])

        headers = self.env.find_accessible(client, web=True, role="heading")
        self.assertEqual([b["name"] for b in headers], [OPENING])
        self.assertEqual(self.env.find_accessible(client, web=True, role="push button"), [])

    def test_mark_pulses(self):
        client, window = self.launch_client()
        self.env.panel.wait_for_request("/")
        first = wait_until_painted(self.env, window, "nabiz-0").fingerprint()
        wait_until(lambda: Snapshot(self.env, window, "nabiz").fingerprint() != first, 10,
              "işaret nabız gibi atsın")


class ReducedMotion(EnvTest):
    def test_mark_stays_still_with_reduced_motion(self):
        make_panel_root_a_download(self.env)
        reduce_motion(self.env)
        client, window = self.launch_client()
        self.env.panel.wait_for_request("/")
        first = wait_until_painted(self.env, window, "durgun-0").fingerprint()
        stays_true(lambda: Snapshot(self.env, window, "durgun").fingerprint() == first, PULSE_CYCLE * 1.5,
                "işaret yerinde dursun")


class OfflineStart(EnvTest):
    online = False
    accessibility = True

    def check_offline_notice(self, client):
        self.env.wait_for_accessible(client, seconds=30, web=True, role="heading", name=NO_CONNECTION)
        headers = self.env.find_accessible(client, web=True, role="heading")
        self.assertEqual([b["name"] for b in headers], [NO_CONNECTION])
        paragraphs = self.env.find_accessible(client, web=True, role="paragraph")
        self.assertEqual([p["text"] for p in paragraphs], [PARAGRAPH_TEXT])
        buttons = self.env.find_accessible(client, web=True, role="push button")
        self.assertEqual([d["name"] for d in buttons], [RETRY])

    def test_reports_no_connection_then_goes_to_panel_by_itself_when_online(self):
        panel = self.env.panel
        panel.plant_response("/", body=BACK_PAGE)
        client, window = self.launch_client()
        self.check_offline_notice(client)
        self.assertEqual(panel.requests("/"), [])

        self.env.online(True)
        # The engine reports the route 1-5 s late; no press is needed.
        loaded = panel.wait_for_result(lambda s: s.get("tur") == "geri" and s["adim"] == "yuklendi",
                                     seconds=30, description="bağlantı gelince panel kökü açılsın")
        self.assertEqual(loaded["adres"], panel.url("/"))
        # Once loaded, only a replace keeps the start page out of the history.
        self.assertEqual(loaded["uzunluk"], 1)
        panel.wait_for_result(lambda s: s.get("tur") == "geri" and s["adim"] == "kaldi",
                          description="geri gidildikten sonra panel kökü yerinde kalsın")
        self.assertEqual(len(panel.requests("/")), 1)
        self.assertFalse(self.env.find_accessible(client, web=True, role="heading",
                                                     name=NO_CONNECTION))

    def test_retry_while_offline_keeps_the_notice(self):
        client, window = self.launch_client()
        self.check_offline_notice(client)
        g = wait_until_painted(self.env, window, "tekrar")
        x0, y0, x1, y1 = g.box(BUTTON)
        for _ in range(2):
            self.env.display.click(window.xid, (x0 + x1) / 2, (y0 + y1) / 2)
        # The panel answers on loopback even offline: a press that navigated would show here.
        stays_true(lambda: not self.env.panel.requests("/"), 2, "panele gidilmesin")
        self.check_offline_notice(client)

    def test_offline_screen(self):
        client, window = self.launch_client()
        self.check_offline_notice(client)
        g = wait_until_painted(self.env, window, "cevrimdisi")
        self.assertGreater(g.color_share(BACKGROUND), 0.85)

        button = g.box(BUTTON)
        self.assertIsNotNone(button, "düğme görünmüyor")
        bx0, by0, bx1, by1 = button
        self.assertGreater(len(g.pixels_of(BUTTON)), 2000)
        self.assertGreater(bx1 - bx0, by1 - by0)
        # Text line of the page's font plus 10 px above and below.
        self.assertTrue(36 <= by1 - by0 <= 50, button)
        # The button is centred in the window.
        self.assertLessEqual(abs((bx0 + bx1) / 2 - g.width / 2), 2)

        # The heading is white and stands above the paragraph, which stands above the button.
        title = g.box(WHITE)
        self.assertIsNotNone(title, "beyaz başlık yok")
        self.assertLess(title[3], by0)
        paragraph = g.box(PARAGRAPH)
        self.assertIsNotNone(paragraph, "paragraf rengi yok")
        self.assertLess(title[3], paragraph[1] + 2)
        self.assertLess(paragraph[3], by0)

        # Above the heading the mark, dimmed: its white sheet at half opacity, nothing white.
        mark_area = (g.width // 2 - 40, title[1] - 20 - 80, g.width // 2 + 40, title[1])
        self.assertGreater(len(g.pixels_of(DIMMED_SHEET, mark_area)), 500)
        self.assertEqual(g.pixels_of(WHITE, mark_area), [])

        # Offline, the mark does not pulse.
        first = g.fingerprint()
        stays_true(lambda: Snapshot(self.env, window, "cevrimdisi-durgun").fingerprint() == first,
                PULSE_CYCLE * 1.5, "işaret yerinde dursun")

        # Keyboard focus: a 2 px white outline, 2 px outside the button.
        self.env.key("Tab", window=window)
        mid_y = (by0 + by1) // 2
        mid_x = (bx0 + bx1) // 2

        def frame():
            k = Snapshot(self.env, window, "odak")
            return k if k.color(bx0 - 3, mid_y) == WHITE else None
        k = wait_until(frame, 10, "düğmenin odak çerçevesi")
        for x, y in ((bx0 - 4, mid_y), (bx1 + 3, mid_y), (mid_x, by0 - 4), (mid_x, by1 + 3),
                     (bx0 - 3, mid_y), (bx1 + 2, mid_y), (mid_x, by0 - 3), (mid_x, by1 + 2)):
            self.assertEqual(k.color(x, y), WHITE, (x, y))
        for x, y in ((bx0 - 1, mid_y), (bx0 - 2, mid_y), (bx1, mid_y), (bx1 + 1, mid_y),
                     (bx0 - 5, mid_y), (bx1 + 4, mid_y)):
            self.assertEqual(k.color(x, y), BACKGROUND, (x, y))


if __name__ == "__main__":
    unittest.main()
