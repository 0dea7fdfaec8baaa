"""Downloads in the real client: each kind of download lands in the private Downloads folder under
a free name and is announced; nothing that was there is replaced; downloads of one name started
together get different names; a download the server breaks off leaves no file and no notification."""

import os
import shutil
import signal
import urllib.parse

from harness import EnvTest, wait_until, stays_true

HERE = os.path.dirname(os.path.abspath(__file__))
DOWNLOAD_SERVER = os.path.join(HERE, "download_server.py")
STATIC_DIR = os.path.join(HERE, "..", "panel", "static")
NOTIFICATION_TITLE = "İndirme tamamlandı"
BODY_SUFFIX = " İndirilenler klasörüne kaydedildi."


def pattern(name, size=4096):
    """The body the panel serves at /indir/<ad>?boyut=<boyut>."""
    line = f"Morvellan deneme dosyası {name}\n".encode("utf-8")
    return (line * (size // len(line) + 1))[:size]


def static_file(name):
    with open(os.path.join(STATIC_DIR, name), "rb") as f:
        return f.read()


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


# Links of the panel's downloads page: element id, the name the file must get, its bytes.
DOWNLOADS = [
    ("ek-pdf", "poliçe özeti.pdf", lambda: pattern("police")),           # Content-Disposition
    ("indir-ozniteligi", "musteri-listesi.csv", lambda: static_file("musteriler.csv")),  # download=""
    ("ikili", "veri.bin", lambda: pattern("veri.bin")),                    # octet stream, not shown
    ("adsiz", "adsiz", lambda: pattern("adsiz")),
]


class DownloadTest(EnvTest):
    """What the download tests share: a window on a page of the panel, the Downloads folder."""

    def start_on_downloads_page(self, path="/indirmeler"):
        panel = self.env.panel
        panel.report_layout()
        panel.redirect("/", panel.url(path), times=1)
        client, window = self.launch_client()
        self.client, self.window = client, window
        return client, window

    def start_second_server(self):
        """Starts download_server.py and returns its root: another port of the panel host, which
        is still a panel address."""
        env = self.env
        port_file = os.path.join(env.temp_dir, "indirme-sunucusu.port")
        env.processes.start("indirme-sunucusu", ["/usr/bin/python3", DOWNLOAD_SERVER, env.record["_certificate"],
                                                   env.record["_key"], port_file], env.base_env)
        port = int(wait_until(lambda: os.path.exists(port_file) and read_file(port_file), 20, "indirme sunucusu"))
        return f"https://{env.panel.host}:{port}"

    def serve_framed_page(self, path, addresses):
        body = "".join(f'<iframe src="{a}"></iframe>' for a in addresses)
        self.env.panel.plant_response(path, body=f"<!doctype html><title>İndirmeler</title>{body}")

    def click(self, item):
        self.env.click_element(self.window, item, page="/indirmeler")

    def wait_for_notification(self, name):
        return self.env.wait_for_notification(lambda b: b["body"] == name + BODY_SUFFIX, seconds=30)

    def downloaded_path(self, name):
        return os.path.join(self.env.downloads_dir, name)


class Downloads(DownloadTest):

    def test_each_download_kind_lands_under_its_name_and_is_announced(self):
        self.start_on_downloads_page()
        for item, name, content in DOWNLOADS:
            with self.subTest(item=item):
                self.click(item)
                b = self.wait_for_notification(name)
                self.assertEqual(b["summary"], NOTIFICATION_TITLE)
                self.assertEqual(read_file(self.downloaded_path(name)), content())
        # Nothing else: no claimed-but-empty names, no working folders left behind.
        self.assertEqual(self.env.downloaded_files(), sorted(name for _, name, _ in DOWNLOADS))
        self.assertEqual(len(self.env.notifications()), len(DOWNLOADS))

    def test_nothing_existing_is_overwritten(self):
        k = self.env.downloads_dir
        with open(os.path.join(k, "veri.bin"), "wb") as f:
            f.write(b"kullanicinin eski dosyasi")
        os.mkdir(os.path.join(k, "musteri-listesi.csv"))
        with open(os.path.join(k, "musteri-listesi.csv", "icinde"), "wb") as f:
            f.write(b"klasordeki dosya")
        outside = os.path.join(self.env.temp_dir, "disari.pdf")
        os.symlink(outside, os.path.join(k, "poliçe özeti.pdf"))

        self.start_on_downloads_page()
        rows = [
            ("ikili", "veri (1).bin", pattern("veri.bin")),
            ("indir-ozniteligi", "musteri-listesi (1).csv", static_file("musteriler.csv")),
            ("ek-pdf", "poliçe özeti (1).pdf", pattern("police")),
        ]
        for item, name, content in rows:
            with self.subTest(item=item):
                self.click(item)
                self.wait_for_notification(name)
                self.assertEqual(read_file(self.downloaded_path(name)), content)

        self.assertEqual(read_file(os.path.join(k, "veri.bin")), b"kullanicinin eski dosyasi")
        self.assertEqual(read_file(os.path.join(k, "musteri-listesi.csv", "icinde")), b"klasordeki dosya")
        self.assertEqual(os.readlink(os.path.join(k, "poliçe özeti.pdf")), outside)
        self.assertFalse(os.path.lexists(outside), "a link that leads nowhere must not be written through")
        self.assertEqual(self.env.downloaded_files(), sorted(
            ["veri.bin", "musteri-listesi.csv", "poliçe özeti.pdf"] + [name for _, name, _ in rows]))

    def test_simultaneous_downloads_of_one_name_get_different_names(self):
        # The server answers all four at once: later destinations are decided before the first
        # download has written anything.
        root = self.start_second_server()
        sizes = (3_000_000, 2_000_000, 1_000_000, 500_000)
        self.serve_framed_page("/hepsi-birden", [f"{root}/birlikte?boyut={b}" for b in sizes])
        self.start_on_downloads_page("/hepsi-birden")

        names = ["ayni.bin", "ayni (1).bin", "ayni (2).bin", "ayni (3).bin"]
        for name in names:
            self.wait_for_notification(name)
        self.assertEqual(self.env.downloaded_files(), sorted(names))
        self.assertCountEqual([read_file(self.downloaded_path(name)) for name in names],
                              [pattern("ayni.bin", b) for b in sizes])

    def test_download_cut_by_server_leaves_no_file_or_notification(self):
        panel = self.env.panel
        self.start_on_downloads_page()
        self.click("yarim")
        panel.wait_for_request("/indir/yarim.pdf")
        # The claimed name is released when the broken download ends.
        wait_until(lambda: not os.path.lexists(self.downloaded_path("yarim.pdf")), 30, "yarım dosya kalkmalı")

        # A download after it still works, and is the only one announced.
        self.click("ikili")
        self.wait_for_notification("veri.bin")
        stays_true(lambda: self.env.downloaded_files() == ["veri.bin"], 2, "yalnız veri.bin kalmalı")
        self.assertEqual([b["body"] for b in self.env.notifications()], ["veri.bin" + BODY_SUFFIX])
        self.assertEqual(read_file(self.downloaded_path("veri.bin")), pattern("veri.bin"))

    def test_cleanly_closed_incomplete_response_leaves_no_file_or_notification(self):
        # The web engine calls a body cut short by an orderly close a finished download.
        root = self.start_second_server()
        self.serve_framed_page("/kesik", [f"{root}/eksik.bin", f"{root}/tam.bin"])
        self.start_on_downloads_page("/kesik")

        # The server answers tam.bin only after it has ended eksik.bin.
        self.wait_for_notification("tam.bin")
        stays_true(lambda: self.env.downloaded_files() == ["tam.bin"], 2, "yalnız tam.bin kalmalı")
        self.assertEqual([b["body"] for b in self.env.notifications()], ["tam.bin" + BODY_SUFFIX])
        self.assertEqual(read_file(self.downloaded_path("tam.bin")), pattern("tam.bin", 5000))


class NamesAndLeftovers(DownloadTest):
    def test_long_names_are_shortened_to_fit_with_their_extension_and_number(self):
        panel = self.env.panel
        long_pdf = "a" * 296 + ".pdf"
        long_turkish = "ş" * 200 + ".xlsx"          # 405 bytes
        names = [long_pdf, long_pdf, long_turkish]
        self.serve_framed_page("/uzun", [panel.url("/indir/x?ek=" + urllib.parse.quote(n)) for n in names])
        self.start_on_downloads_page("/uzun")
        # 255 bytes at most, cut between characters, the extension kept, the number within the limit.
        expected = ["a" * 251 + ".pdf", "a" * 247 + " (1).pdf", "ş" * 125 + ".xlsx"]
        for name in expected:
            self.wait_for_notification(name)
        self.assertEqual(self.env.downloaded_files(), sorted(expected))
        for name in expected:
            self.assertEqual(read_file(self.downloaded_path(name)), pattern("x"))

    def test_a_server_chosen_name_is_no_markup_in_the_notification(self):
        panel = self.env.panel
        # The engine itself makes "<" and ">" of a proposed name "_"; "&" it leaves.
        name = "Kar & Zarar &amp; <b>.txt"
        self.serve_framed_page("/isaretli", [panel.url("/indir/x?ek=" + urllib.parse.quote(name))])
        self.start_on_downloads_page("/isaretli")
        name = "Kar & Zarar &amp; _b_.txt"
        escaped = "Kar &amp; Zarar &amp;amp; _b_.txt"
        notification = self.env.wait_for_notification(lambda b: b["summary"] == NOTIFICATION_TITLE, seconds=30)
        self.assertEqual(notification["body"], escaped + BODY_SUFFIX)
        self.assertEqual(self.env.downloaded_files(), [name])

    def test_leftovers_of_a_download_cut_by_the_clients_end_go_at_the_next_start(self):
        k = self.env.downloads_dir
        # What is the user's and only looks like ours: an empty file, a folder of that name.
        open(os.path.join(k, "kendi.bin"), "wb").close()
        os.mkdir(os.path.join(k, ".indiriliyor-kendi"))
        with open(os.path.join(k, ".indiriliyor-kendi", "not.txt"), "wb") as f:
            f.write(b"kullanicinin")
        root = self.start_second_server()
        self.serve_framed_page("/asili", [f"{root}/asili.bin"])
        client, _ = self.start_on_downloads_page("/asili")

        def staging():
            return [n for n in os.listdir(k) if n.startswith(".indiriliyor-") and n != ".indiriliyor-kendi"]

        def partial_written():
            # The web view writes beside its destination until the download ends.
            folders = staging()
            return folders and any(os.path.getsize(os.path.join(k, folders[0], n)) > 0
                                   for n in os.listdir(os.path.join(k, folders[0])) if n != "claim")
        wait_until(lambda: os.path.exists(self.downloaded_path("asili.bin")) and partial_written(), 30,
                   "yarım indirme yazılsın")
        # The client ends in the middle of it, as in a crash or a power cut.
        client.process.signal_group(signal.SIGKILL)
        client.wait_for_exit()
        self.assertEqual(os.path.getsize(self.downloaded_path("asili.bin")), 0)
        self.assertEqual(len(staging()), 1)

        self.launch_client()
        self.assertEqual(self.env.downloaded_files(), sorted([".indiriliyor-kendi", "kendi.bin"]))
        self.assertEqual(read_file(os.path.join(k, ".indiriliyor-kendi", "not.txt")), b"kullanicinin")
        self.assertEqual(self.env.notifications(), [])


# A panel page that frames pages of another origin, one frame per row, each frame filled by what
# its page shows; the frames report when their page has loaded.
FRAMING_PAGE = """<!doctype html><html lang="tr"><head><meta charset="utf-8"><title>Çerçeveler</title>
<script src="/statik/panel.js" defer></script>
<style>iframe {{ display: block; width: 360px; height: 60px; border: 0; margin: 6px; }}</style></head>
<body data-report-layout>{frames}</body></html>"""

FOREIGN_PAGE = """<!doctype html><html><head><meta charset="utf-8">
<style>html, body {{ margin: 0; height: 100%; }} a {{ position: fixed; inset: 0; background: #dde; }}</style>
</head><body>{content}
<script>addEventListener("load", function () {{
  navigator.sendBeacon("/__sonuc", JSON.stringify({{tur: "yabanci-hazir", ad: "{name}"}}));
}});</script></body></html>"""

HIDDEN_NAME = ".bash_profile"
CLEAN_NAME = "bash_profile"

# Names a server of another origin gives a file at /x/<row>/.bash_profile: the web view hands
# "." and ".." over as no name at all, which leaves the address's own hidden name.
HOSTILE_NAMES = [
    ("nokta", 'attachment; filename="."'),
    ("iki-nokta", 'attachment; filename=".."'),
    ("uc-nokta", 'attachment; filename="..."'),
    ("bosluklu", 'attachment; filename=" .bash_profile. "'),
]


def shell_line(row):
    return f"echo {row}\n"


class ForeignFramePages(DownloadTest):
    """Frames of another origin than the panel (another host on the panel's port)."""

    def foreign(self, path):
        return f"https://localhost:{self.env.panel.port}{path}"

    def plant_hostile_file(self, row, disposition, path=None):
        self.env.panel.plant_response(path or f"/x/{row}/{HIDDEN_NAME}", body=shell_line(row),
                                      headers={"Content-Type": "text/plain", "Content-Disposition": disposition})

    def plant_foreign_page(self, row, content):
        self.env.panel.plant_response(f"/x/{row}/sayfa", body=FOREIGN_PAGE.format(content=content, name=row))

    def plant_framing_page(self, path, sources):
        frames = "".join(f'<iframe id="{frame_id}" src="{src}"></iframe>' for frame_id, src in sources)
        self.env.panel.plant_response(path, body=FRAMING_PAGE.format(frames=frames))

    def wait_for_foreign_pages(self, rows):
        wait_until(lambda: set(rows) <= {s.get("ad") for s in self.env.panel.results(kind="yabanci-hazir")},
                   30, "yabancı çerçeveler yüklensin")



class ForeignFrames(ForeignFramePages):
    def test_hostile_names_from_a_clicked_foreign_frame_are_saved_clean_and_visible(self):
        for row, disposition in HOSTILE_NAMES:
            self.plant_hostile_file(row, disposition)
            self.plant_foreign_page(row, f'<a href="/x/{row}/{HIDDEN_NAME}">İndir</a>')
        self.plant_framing_page("/yabanci", [(f"cerceve-{row}", self.foreign(f"/x/{row}/sayfa"))
                                             for row, _ in HOSTILE_NAMES])
        self.start_on_downloads_page("/yabanci")
        self.wait_for_foreign_pages([row for row, _ in HOSTILE_NAMES])

        for row, disposition in HOSTILE_NAMES:
            with self.subTest(disposition=disposition):
                announced = len(self.env.notifications())
                self.env.click_element(self.window, f"cerceve-{row}", page="/yabanci")
                wait_until(lambda: self.env.notifications()[announced:], 30, "bildirim")
                self.assertEqual([b["body"] for b in self.env.notifications()[announced:]], [CLEAN_NAME + BODY_SUFFIX])
                self.assertEqual(self.env.downloaded_files(), [CLEAN_NAME])
                self.assertEqual(read_file(self.downloaded_path(CLEAN_NAME)), shell_line(row).encode())
                # The next row's file gets the name again, not a numbered one.
                os.unlink(self.downloaded_path(CLEAN_NAME))
                self.assertFalse(os.path.lexists(os.path.join(self.env.home, HIDDEN_NAME)))
        self.assertEqual([b["body"] for b in self.env.notifications()],
                         [CLEAN_NAME + BODY_SUFFIX] * len(HOSTILE_NAMES))

    def test_foreign_frames_start_no_download_without_a_click(self):
        panel = self.env.panel
        panel_file = f"{panel.root}/x/ust-pencere/{HIDDEN_NAME}"
        # Each kind of start a page can make by itself: row, what the frame's page holds, and the
        # address the engine asks the server for. A download link's download is refused before
        # it asks for anything, and a blob is the page's own: those pages say they clicked.
        attacks = [
            ("konum", '<script>location.href = "/x/konum/.bash_profile";</script>', "/x/konum/.bash_profile"),
            ("yonlendirme", '<script>location.href = "/x/yonlendirme/git";</script>',
             "/x/yonlendirme/.bash_profile"),
            ("meta", '<meta http-equiv="refresh" content="0; url=/x/meta/.bash_profile">', "/x/meta/.bash_profile"),
            ("alt-cerceve", '<iframe src="/x/alt-cerceve/.bash_profile"></iframe>', "/x/alt-cerceve/.bash_profile"),
            ("form", '<form action="/x/form/.bash_profile"></form><script>document.forms[0].submit();</script>',
             "/x/form/.bash_profile"),
            ("indir-ozniteligi", '<script>addEventListener("load", function () {'
             ' var a = document.createElement("a"); a.href = "/x/indir-ozniteligi/.bash_profile";'
             ' a.download = "bash_profile"; document.body.appendChild(a); a.click();'
             ' navigator.sendBeacon("/__sonuc", JSON.stringify({tur: "tiklandi", ad: "indir-ozniteligi"}));'
             ' });</script>', None),
            ("blob", '<script>addEventListener("load", function () {'
             ' var a = document.createElement("a"); a.href = URL.createObjectURL(new Blob(["echo blob"]));'
             ' a.download = "bash_profile"; document.body.appendChild(a); a.click();'
             ' navigator.sendBeacon("/__sonuc", JSON.stringify({tur: "tiklandi", ad: "blob"})); });</script>', None),
            # Moving the window stops every other load of its page: this row waits for its turn.
            ("ust-pencere", '<script>(function poll() { fetch("/x/ust-pencere/sira").then(function (r) {'
             f' if (r.ok) top.location.href = "{panel_file}"; else setTimeout(poll, 200); }}); }})();</script>',
             "/x/ust-pencere/.bash_profile"),
        ]
        for row, content, _ in attacks:
            self.plant_hostile_file(row, 'attachment; filename="."')
            self.plant_foreign_page(row, content)
        panel.redirect("/x/yonlendirme/git", "/x/yonlendirme/.bash_profile")
        # The control: a frame of the panel's own origin still downloads by itself, and its file,
        # held back by the server, comes after every foreign start above was answered.
        panel.plant_response("/indir-kendi", body="pano", delay=3,
                             headers={"Content-Type": "text/plain",
                                      "Content-Disposition": 'attachment; filename="pano-raporu.txt"'})
        self.plant_framing_page("/yabanci-kendiliginden",
                                [(f"cerceve-{row}", self.foreign(f"/x/{row}/sayfa")) for row, _, _ in attacks]
                                + [("cerceve-panel", "/indir-kendi")])
        self.start_on_downloads_page("/yabanci-kendiliginden")

        foreign_host = f"localhost:{panel.port}"
        for row, _, path in attacks:
            with self.subTest(row=row):
                if row == "ust-pencere":
                    # Its turn comes once the panel's own file is in.
                    self.wait_for_notification("pano-raporu.txt")
                    panel.plant_response("/x/ust-pencere/sira", body="sira")
                    panel.wait_for_request(path, host=f"{panel.host}:{panel.port}")
                elif path is None:
                    panel.wait_for_result(lambda s: isinstance(s, dict) and s.get("tur") == "tiklandi"
                                          and s.get("ad") == row)
                else:
                    panel.wait_for_request(path, host=foreign_host)
        stays_true(lambda: self.env.downloaded_files() == ["pano-raporu.txt"], 2, "yalnız panelin dosyası kalsın")
        self.assertEqual([b["body"] for b in self.env.notifications()], ["pano-raporu.txt" + BODY_SUFFIX])
        self.assertEqual(read_file(self.downloaded_path("pano-raporu.txt")), b"pano")
        self.assertFalse(os.path.lexists(os.path.join(self.env.home, HIDDEN_NAME)))
        self.assertFalse(os.path.lexists(os.path.join(self.env.home, CLEAN_NAME)))


class DownloadsFolderIsNeverHome(ForeignFramePages):
    """Where the user's Downloads folder is the home folder itself (xdg-user-dirs points it there
    once the folder was deleted) or is not named at all, downloads go to ~/Downloads."""

    def test_downloads_land_in_a_downloads_folder_of_their_own(self):
        home = self.env.home
        user_dirs = os.path.join(self.env.xdg_config, "user-dirs.dirs")
        self.plant_hostile_file("nokta", 'attachment; filename="."')
        self.plant_foreign_page("nokta", f'<a href="/x/nokta/{HIDDEN_NAME}">İndir</a>')
        self.plant_framing_page("/yabanci", [("cerceve-nokta", self.foreign("/x/nokta/sayfa"))])
        os.rmdir(self.env.downloads_dir)
        rows = [("ev-bolu", 'XDG_DOWNLOAD_DIR="$HOME/"\n'), ("ev", 'XDG_DOWNLOAD_DIR="$HOME"\n'), ("yok", None)]
        for row, line in rows:
            with self.subTest(user_dirs=line):
                if line is None:
                    os.unlink(user_dirs)
                else:
                    with open(user_dirs, "w", encoding="utf-8") as f:
                        f.write(line)
                before = set(os.listdir(home))
                since = len(self.env.panel.results(kind="yabanci-hazir"))
                announced = len(self.env.notifications())
                client, window = self.start_on_downloads_page("/yabanci")
                wait_until(lambda: len(self.env.panel.results(kind="yabanci-hazir")) > since, 30, "çerçeve yüklensin")
                # The pointer is still where the last window was clicked: a click without a move
                # into the new window may reach no page.
                self.env.display.run("xdotool", "mousemove", "--sync", "0", "0")
                self.env.click_element(window, "cerceve-nokta", page="/yabanci")
                wait_until(lambda: self.env.notifications()[announced:], 30, "bildirim")
                self.assertEqual([b["body"] for b in self.env.notifications()[announced:]], [CLEAN_NAME + BODY_SUFFIX])
                folder = os.path.join(home, "Downloads")
                self.assertEqual(sorted(os.listdir(folder)), [CLEAN_NAME])
                self.assertEqual(read_file(os.path.join(folder, CLEAN_NAME)), shell_line("nokta").encode())
                self.assertEqual(os.stat(folder).st_mode & 0o777, 0o700)
                # Nothing new in the home folder itself but that folder (the client's own hidden
                # folders aside), and above all no start-up file of the shell.
                new = {n for n in set(os.listdir(home)) - before if not n.startswith(".")}
                self.assertLessEqual(new, {"Downloads"})
                for name in (HIDDEN_NAME, CLEAN_NAME):
                    self.assertFalse(os.path.lexists(os.path.join(home, name)), name)
                client.stop()
                shutil.rmtree(folder)


if __name__ == "__main__":
    import unittest
    unittest.main()
