"""Downloads in the real client: each kind of download lands in the private Downloads folder under
a free name and is announced; nothing that was there is replaced; downloads of one name started
together get different names; a download the server breaks off leaves no file and no notification."""

import os

from harness import OrtamTesti, bekle, surekli

BURASI = os.path.dirname(os.path.abspath(__file__))
INDIRME_SUNUCUSU = os.path.join(BURASI, "indirme_sunucusu.py")
STATIK = os.path.join(BURASI, "..", "panel", "statik")
BASLIK = "İndirme tamamlandı"
EK = " İndirilenler klasörüne kaydedildi."


def desen(ad, boyut=4096):
    """The body the panel serves at /indir/<ad>?boyut=<boyut>."""
    satir = f"Morvellan deneme dosyası {ad}\n".encode("utf-8")
    return (satir * (boyut // len(satir) + 1))[:boyut]


def statik(ad):
    with open(os.path.join(STATIK, ad), "rb") as f:
        return f.read()


def oku(yol):
    with open(yol, "rb") as f:
        return f.read()


# Links of the panel's downloads page: element id, the name the file must get, its bytes.
INDIRMELER = [
    ("ek-pdf", "poliçe özeti.pdf", lambda: desen("police")),           # Content-Disposition
    ("indir-ozniteligi", "musteri-listesi.csv", lambda: statik("musteriler.csv")),  # download=""
    ("ikili", "veri.bin", lambda: desen("veri.bin")),                    # octet stream, not shown
    ("adsiz", "adsiz", lambda: desen("adsiz")),
]


class Indirmeler(OrtamTesti):
    def indirmeler_sayfasinda_baslat(self, yol="/indirmeler"):
        panel = self.ortam.panel
        panel.yerlesim_bildirsin()
        panel.yonlendir("/", panel.adres(yol), kez=1)
        istemci, pencere = self.istemciyi_baslat()
        self.istemci, self.pencere = istemci, pencere
        return istemci, pencere

    def ikinci_sunucu(self):
        """Starts indirme_sunucusu.py and returns its root: another port of the panel host, which
        is still a panel address."""
        ortam = self.ortam
        port_dosyasi = os.path.join(ortam.gecici, "indirme-sunucusu.port")
        ortam.surecler.baslat("indirme-sunucusu", ["/usr/bin/python3", INDIRME_SUNUCUSU, ortam.kayit["_sertifika"],
                                                   ortam.kayit["_anahtar"], port_dosyasi], ortam.temel_env)
        port = int(bekle(lambda: os.path.exists(port_dosyasi) and oku(port_dosyasi), 20, "indirme sunucusu"))
        return f"https://{ortam.panel.host}:{port}"

    def cerceveli_sayfa(self, yol, adresler):
        govde = "".join(f'<iframe src="{a}"></iframe>' for a in adresler)
        self.ortam.panel.yanit_koy(yol, govde=f"<!doctype html><title>İndirmeler</title>{govde}")

    def tikla(self, oge):
        self.ortam.ogeye_tikla(self.pencere, oge, sayfa="/indirmeler")

    def bildirim_bekle(self, ad):
        return self.ortam.bildirim_bekle(lambda b: b["govde"] == ad + EK, saniye=30)

    def indirilen(self, ad):
        return os.path.join(self.ortam.indirilenler, ad)

    def test_her_indirme_turu_kendi_adiyla_iner_ve_duyurulur(self):
        self.indirmeler_sayfasinda_baslat()
        for oge, ad, icerik in INDIRMELER:
            with self.subTest(oge=oge):
                self.tikla(oge)
                b = self.bildirim_bekle(ad)
                self.assertEqual(b["ozet"], BASLIK)
                self.assertEqual(oku(self.indirilen(ad)), icerik())
        # Nothing else: no claimed-but-empty names, no working folders left behind.
        self.assertEqual(self.ortam.indirilen_dosyalar(), sorted(ad for _, ad, _ in INDIRMELER))
        self.assertEqual(len(self.ortam.bildirimler()), len(INDIRMELER))

    def test_var_olan_hicbir_sey_ezilmez(self):
        k = self.ortam.indirilenler
        with open(os.path.join(k, "veri.bin"), "wb") as f:
            f.write(b"kullanicinin eski dosyasi")
        os.mkdir(os.path.join(k, "musteri-listesi.csv"))
        with open(os.path.join(k, "musteri-listesi.csv", "icinde"), "wb") as f:
            f.write(b"klasordeki dosya")
        disari = os.path.join(self.ortam.gecici, "disari.pdf")
        os.symlink(disari, os.path.join(k, "poliçe özeti.pdf"))

        self.indirmeler_sayfasinda_baslat()
        satirlar = [
            ("ikili", "veri (1).bin", desen("veri.bin")),
            ("indir-ozniteligi", "musteri-listesi (1).csv", statik("musteriler.csv")),
            ("ek-pdf", "poliçe özeti (1).pdf", desen("police")),
        ]
        for oge, ad, icerik in satirlar:
            with self.subTest(oge=oge):
                self.tikla(oge)
                self.bildirim_bekle(ad)
                self.assertEqual(oku(self.indirilen(ad)), icerik)

        self.assertEqual(oku(os.path.join(k, "veri.bin")), b"kullanicinin eski dosyasi")
        self.assertEqual(oku(os.path.join(k, "musteri-listesi.csv", "icinde")), b"klasordeki dosya")
        self.assertEqual(os.readlink(os.path.join(k, "poliçe özeti.pdf")), disari)
        self.assertFalse(os.path.lexists(disari), "a link that leads nowhere must not be written through")
        self.assertEqual(self.ortam.indirilen_dosyalar(), sorted(
            ["veri.bin", "musteri-listesi.csv", "poliçe özeti.pdf"] + [ad for _, ad, _ in satirlar]))

    def test_ayni_adla_birlikte_baslayan_indirmeler_ayri_adlara_iner(self):
        # The server answers all four at once: later destinations are decided before the first
        # download has written anything.
        kok = self.ikinci_sunucu()
        boyutlar = (3_000_000, 2_000_000, 1_000_000, 500_000)
        self.cerceveli_sayfa("/hepsi-birden", [f"{kok}/birlikte?boyut={b}" for b in boyutlar])
        self.indirmeler_sayfasinda_baslat("/hepsi-birden")

        adlar = ["ayni.bin", "ayni (1).bin", "ayni (2).bin", "ayni (3).bin"]
        for ad in adlar:
            self.bildirim_bekle(ad)
        self.assertEqual(self.ortam.indirilen_dosyalar(), sorted(adlar))
        self.assertCountEqual([oku(self.indirilen(ad)) for ad in adlar],
                              [desen("ayni.bin", b) for b in boyutlar])

    def test_sunucunun_kestigi_indirme_dosya_ve_bildirim_birakmaz(self):
        panel = self.ortam.panel
        self.indirmeler_sayfasinda_baslat()
        self.tikla("yarim")
        panel.istek_bekle("/indir/yarim.pdf")
        # The claimed name is released when the broken download ends.
        bekle(lambda: not os.path.lexists(self.indirilen("yarim.pdf")), 30, "yarım dosya kalkmalı")

        # A download after it still works, and is the only one announced.
        self.tikla("ikili")
        self.bildirim_bekle("veri.bin")
        surekli(lambda: self.ortam.indirilen_dosyalar() == ["veri.bin"], 2, "yalnız veri.bin kalmalı")
        self.assertEqual([b["govde"] for b in self.ortam.bildirimler()], ["veri.bin" + EK])
        self.assertEqual(oku(self.indirilen("veri.bin")), desen("veri.bin"))

    def test_duzgun_kapanan_ama_eksik_kalan_yanit_dosya_ve_bildirim_birakmaz(self):
        # The web engine calls a body cut short by an orderly close a finished download.
        kok = self.ikinci_sunucu()
        self.cerceveli_sayfa("/kesik", [f"{kok}/eksik.bin", f"{kok}/tam.bin"])
        self.indirmeler_sayfasinda_baslat("/kesik")

        # The server answers tam.bin only after it has ended eksik.bin.
        self.bildirim_bekle("tam.bin")
        surekli(lambda: self.ortam.indirilen_dosyalar() == ["tam.bin"], 2, "yalnız tam.bin kalmalı")
        self.assertEqual([b["govde"] for b in self.ortam.bildirimler()], ["tam.bin" + EK])
        self.assertEqual(oku(self.indirilen("tam.bin")), desen("tam.bin", 5000))


if __name__ == "__main__":
    import unittest
    unittest.main()
