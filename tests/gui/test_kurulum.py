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

from harness import OrtamTesti, istemci_yolu, test_kaydi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

SIMGE_BOYUTLARI = {"32x32": 32, "128x128": 128, "256x256": 256}


def yapi_klasoru():
    """The build folder of the client under test (the folder holding CMakeCache.txt)."""
    klasor = os.path.dirname(os.path.abspath(istemci_yolu()))
    while klasor != "/":
        if os.path.exists(os.path.join(klasor, "CMakeCache.txt")):
            return klasor
        klasor = os.path.dirname(klasor)
    raise unittest.SkipTest(f"istemcinin yapı klasörü bulunamadı: {istemci_yolu()}")


def masaustu_girdisi(yol):
    p = configparser.ConfigParser(interpolation=None, strict=True)
    p.optionxform = str
    with open(yol, encoding="utf-8") as f:
        p.read_file(f)
    return p["Desktop Entry"]


def argb_pikselleri(png_yolu):
    """The image as _NET_WM_ICON carries it: one 0xAARRGGBB number per pixel."""
    pb = GdkPixbuf.Pixbuf.new_from_file(png_yolu).add_alpha(False, 0, 0, 0)
    g, y, satir, veri = pb.get_width(), pb.get_height(), pb.get_rowstride(), pb.get_pixels()
    sonuc = []
    for j in range(y):
        for i in range(g):
            r, gr, b, a = veri[j * satir + i * 4:j * satir + i * 4 + 4]
            sonuc.append((a << 24) | (r << 16) | (gr << 8) | b)
    return (g, y, sonuc)


def pencere_simgeleri(ekran, kimlik):
    """_NET_WM_ICON as (width, height, pixels) triples, read as raw numbers (xprop otherwise
    draws the icon as text)."""
    cikti = ekran.calistir("xprop", "-id", str(kimlik), "-notype", "-len", str(1 << 24), "-f",
                           "_NET_WM_ICON", "32c", " = $0+", "_NET_WM_ICON", kontrol=False)
    if "=" not in cikti:
        return []
    sayilar = [int(s) for s in re.findall(r"\d+", cikti.split("=", 1)[1])]
    simgeler, i = [], 0
    while i + 2 <= len(sayilar):
        g, y = sayilar[i], sayilar[i + 1]
        simgeler.append((g, y, sayilar[i + 2:i + 2 + g * y]))
        i += 2 + g * y
    return simgeler


KURULUM = {}


def setUpModule():
    kayit = test_kaydi()
    kimlik = kayit["identifier"]
    kok = tempfile.mkdtemp(prefix="morvellan-kurulum-")
    r = subprocess.run(["cmake", "--install", yapi_klasoru(), "--prefix", kok],
                       capture_output=True, text=True, timeout=300)
    if r.returncode != 0:
        shutil.rmtree(kok, ignore_errors=True)
        raise AssertionError(f"cmake --install başarısız: {r.stdout}{r.stderr}")
    paylasim = os.path.join(kok, "share")
    KURULUM.update(
        kayit=kayit, kimlik=kimlik, kok=kok, paylasim=paylasim,
        masaustu=os.path.join(paylasim, "applications", kimlik + ".desktop"),
        metainfo=os.path.join(paylasim, "metainfo", kimlik + ".metainfo.xml"))


def tearDownModule():
    if "kok" in KURULUM:
        shutil.rmtree(KURULUM["kok"], ignore_errors=True)


class KurulumAlanlari:
    def setUp(self):
        super().setUp()
        for ad, deger in KURULUM.items():
            setattr(self, ad, deger)

    def simge_yolu(self, klasor, uzanti="png"):
        return os.path.join(self.paylasim, "icons", "hicolor", klasor, "apps", f"{self.kimlik}.{uzanti}")


class KurulanDosyalar(KurulumAlanlari, unittest.TestCase):
    def test_masaustu_girdisi_kayittaki_adlari_tasir_ve_gecerlidir(self):
        r = subprocess.run(["desktop-file-validate", self.masaustu], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(r.stdout.strip(), "", "uyarılar")
        g = masaustu_girdisi(self.masaustu)
        self.assertEqual(g["Type"], "Application")
        self.assertEqual(g["Name"], self.kayit["productName"])
        self.assertEqual(g["Comment"], self.kayit["package"]["description"])
        self.assertEqual(g["Exec"], "morvellan")
        self.assertEqual(g["Icon"], self.kimlik)
        self.assertEqual(g["StartupWMClass"], self.kimlik)

    def test_metainfo_surumu_ve_aciklamayi_tasir_ve_gecerlidir(self):
        r = subprocess.run(["appstreamcli", "validate", "--no-net", "--no-color", self.metainfo],
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        kok = ET.parse(self.metainfo).getroot()
        self.assertEqual(kok.get("type"), "desktop-application")
        self.assertEqual(kok.findtext("id"), self.kimlik)
        self.assertEqual(kok.findtext("name"), self.kayit["productName"])
        self.assertEqual(kok.findtext("summary"), self.kayit["package"]["description"])
        self.assertEqual(kok.findtext("developer_name"), self.kayit["package"]["authors"])
        self.assertEqual(kok.find("launchable").text, self.kimlik + ".desktop")
        self.assertEqual([s.get("version") for s in kok.iter("release")], [self.kayit["version"]])
        self.assertEqual(kok.find("provides").findtext("binary"), "morvellan")

    def test_isaret_hicolor_temasinda_her_boyutta(self):
        for klasor, boyut in SIMGE_BOYUTLARI.items():
            yol = self.simge_yolu(klasor)
            pb = GdkPixbuf.Pixbuf.new_from_file(yol)
            self.assertEqual((pb.get_width(), pb.get_height()), (boyut, boyut), yol)
            self.assertTrue(pb.get_has_alpha(), yol)
        svg = self.simge_yolu("scalable", "svg")
        pb = GdkPixbuf.Pixbuf.new_from_file_at_size(svg, 64, 64)
        self.assertEqual((pb.get_width(), pb.get_height()), (64, 64))



class KuruluIstemci(KurulumAlanlari, OrtamTesti):
    def kurulu_istemci(self):
        """The command of the desktop entry's Exec line, found in the installed bin folder."""
        komut = masaustu_girdisi(self.masaustu)["Exec"].split()[0]
        yol = shutil.which(komut, path=os.path.join(self.kok, "bin"))
        self.assertIsNotNone(yol, f"{komut} kurulmamış")
        return yol

    def test_kurulu_istemci_baslar_ve_masaustune_girdideki_adla_gorunur(self):
        istemci = self.ortam.istemci_baslat(yol=self.kurulu_istemci())
        pencere = istemci.pencere_bekle("main")
        self.ortam.panel.istek_bekle("/")
        self.assertEqual(pencere.sinif[0], masaustu_girdisi(self.masaustu)["StartupWMClass"])

        # The window carries the installed product mark as its icon, at each installed size.
        simgeler = {(g, y): p for g, y, p in pencere_simgeleri(self.ortam.ekran, pencere.kimlik)}
        for klasor, boyut in SIMGE_BOYUTLARI.items():
            yol = self.simge_yolu(klasor)
            g, y, pikseller = argb_pikselleri(yol)
            self.assertIn((g, y), simgeler)
            self.assertEqual(simgeler[(g, y)], pikseller, f"{boyut} piksellik simge")
        self.assertEqual(istemci.stdout() + istemci.stderr(), "")


if __name__ == "__main__":
    unittest.main()
