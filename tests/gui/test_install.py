"""Linux desktop integration: what `cmake --install` puts in place (the client, its desktop entry,
the product mark in the hicolor theme, the AppStream metainfo), and that the installed client
starts and shows itself to the desktop under the entry's names."""

import configparser
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

import gi

from harness import EnvTest, client_path, test_record

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

ICON_SIZES = {"32x32": 32, "128x128": 128, "256x256": 256}


def build_dir():
    """The build folder of the client under test (the folder holding CMakeCache.txt)."""
    dir_path = os.path.dirname(os.path.abspath(client_path()))
    while dir_path != "/":
        if os.path.exists(os.path.join(dir_path, "CMakeCache.txt")):
            return dir_path
        dir_path = os.path.dirname(dir_path)
    raise unittest.SkipTest(f"istemcinin yapı klasörü bulunamadı: {client_path()}")


def desktop_entry(path):
    p = configparser.ConfigParser(interpolation=None, strict=True)
    p.optionxform = str
    with open(path, encoding="utf-8") as f:
        p.read_file(f)
    return p["Desktop Entry"]


def argb_pixels(png_path):
    """The image as _NET_WM_ICON carries it: one 0xAARRGGBB number per pixel."""
    pb = GdkPixbuf.Pixbuf.new_from_file(png_path).add_alpha(False, 0, 0, 0)
    g, y, line, data = pb.get_width(), pb.get_height(), pb.get_rowstride(), pb.get_pixels()
    result = []
    for j in range(y):
        for i in range(g):
            r, gr, b, a = data[j * line + i * 4:j * line + i * 4 + 4]
            result.append((a << 24) | (r << 16) | (gr << 8) | b)
    return (g, y, result)


def window_icons(display, app_id):
    """_NET_WM_ICON as (width, height, pixels) triples, read as raw numbers (xprop otherwise
    draws the icon as text)."""
    output = display.run("xprop", "-id", str(app_id), "-notype", "-len", str(1 << 24), "-f",
                           "_NET_WM_ICON", "32c", " = $0+", "_NET_WM_ICON", check=False)
    if "=" not in output:
        return []
    numbers = [int(s) for s in re.findall(r"\d+", output.split("=", 1)[1])]
    icons, i = [], 0
    while i + 2 <= len(numbers):
        g, y = numbers[i], numbers[i + 1]
        icons.append((g, y, numbers[i + 2:i + 2 + g * y]))
        i += 2 + g * y
    return icons


INSTALL = {}


def setUpModule():
    record = test_record()
    app_id = record["identifier"]
    root = tempfile.mkdtemp(prefix="morvellan-kurulum-")
    r = subprocess.run(["cmake", "--install", build_dir(), "--prefix", root],
                       capture_output=True, text=True, timeout=300)
    if r.returncode != 0:
        shutil.rmtree(root, ignore_errors=True)
        raise AssertionError(f"cmake --install başarısız: {r.stdout}{r.stderr}")
    share_dir = os.path.join(root, "share")
    INSTALL.update(
        record=record, app_id=app_id, root=root, share_dir=share_dir,
        desktop_file=os.path.join(share_dir, "applications", app_id + ".desktop"),
        metainfo=os.path.join(share_dir, "metainfo", app_id + ".metainfo.xml"))


def tearDownModule():
    if "root" in INSTALL:
        shutil.rmtree(INSTALL["root"], ignore_errors=True)


class InstallFields:
    def setUp(self):
        super().setUp()
        for name, value in INSTALL.items():
            setattr(self, name, value)

    def icon_path(self, dir_path, ext="png"):
        return os.path.join(self.share_dir, "icons", "hicolor", dir_path, "apps", f"{self.app_id}.{ext}")


class InstalledFiles(InstallFields, unittest.TestCase):
    def test_desktop_entry_carries_record_names_and_is_valid(self):
        r = subprocess.run(["desktop-file-validate", self.desktop_file], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(r.stdout.strip(), "", "uyarılar")
        g = desktop_entry(self.desktop_file)
        self.assertEqual(g["Type"], "Application")
        self.assertEqual(g["Name"], self.record["productName"])
        self.assertEqual(g["Comment"], self.record["package"]["description"])
        self.assertEqual(g["Exec"], "morvellan")
        self.assertEqual(g["Icon"], self.app_id)
        self.assertEqual(g["StartupWMClass"], self.app_id)

    def test_metainfo_carries_version_and_description_and_is_valid(self):
        r = subprocess.run(["appstreamcli", "validate", "--no-net", "--no-color", self.metainfo],
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        root = ET.parse(self.metainfo).getroot()
        self.assertEqual(root.get("type"), "desktop-application")
        self.assertEqual(root.findtext("id"), self.app_id)
        self.assertEqual(root.findtext("name"), self.record["productName"])
        self.assertEqual(root.findtext("summary"), self.record["package"]["description"])
        self.assertEqual(root.findtext("developer_name"), self.record["package"]["authors"])
        self.assertEqual(root.find("launchable").text, self.app_id + ".desktop")
        self.assertEqual([s.get("version") for s in root.iter("release")], [self.record["version"]])
        self.assertEqual(root.find("provides").findtext("binary"), "morvellan")

    def test_mark_is_in_hicolor_theme_at_every_size(self):
        for dir_path, size in ICON_SIZES.items():
            path = self.icon_path(dir_path)
            pb = GdkPixbuf.Pixbuf.new_from_file(path)
            self.assertEqual((pb.get_width(), pb.get_height()), (size, size), path)
            self.assertTrue(pb.get_has_alpha(), path)
        svg = self.icon_path("scalable", "svg")
        pb = GdkPixbuf.Pixbuf.new_from_file_at_size(svg, 64, 64)
        self.assertEqual((pb.get_width(), pb.get_height()), (64, 64))



class InstalledClient(InstallFields, EnvTest):
    def installed_client(self):
        """The command of the desktop entry's Exec line, found in the installed bin folder."""
        command = desktop_entry(self.desktop_file)["Exec"].split()[0]
        path = shutil.which(command, path=os.path.join(self.root, "bin"))
        self.assertIsNotNone(path, f"{command} kurulmamış")
        return path

    def test_installed_client_starts_and_shows_under_entry_names(self):
        client = self.env.start_client(path=self.installed_client())
        window = client.wait_for_window("main")
        self.env.panel.wait_for_request("/")
        self.assertEqual(window.wm_class[0], desktop_entry(self.desktop_file)["StartupWMClass"])

        # The window carries the installed product mark as its icon, at each installed size.
        icons = {(g, y): p for g, y, p in window_icons(self.env.display, window.xid)}
        for dir_path, size in ICON_SIZES.items():
            path = self.icon_path(dir_path)
            g, y, pixels = argb_pixels(path)
            self.assertIn((g, y), icons)
            self.assertEqual(icons[(g, y)], pixels, f"{size} piksellik simge")
        self.assertEqual(client.stdout() + client.stderr(), "")


if __name__ == "__main__":
    unittest.main()
