"""Downloads in the real client: each kind of download lands in the private Downloads folder under
a free name and is announced; nothing that was there is replaced; downloads of one name started
together get different names; a download the server breaks off leaves no file and no notification."""

import os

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


class Downloads(EnvTest):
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


if __name__ == "__main__":
    import unittest
    unittest.main()
