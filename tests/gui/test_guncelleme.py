"""Update check and install in the real client: the update server is the test panel server on the
update port of the test record (https://localhost), the package a real 3.2.0 build of the test
client (fixture gui.guncelleme_paketi), signed here with the test record's key."""

import hashlib
import json
import os
import shutil
import signal
import subprocess
import tarfile
import time
import unittest

from harness import OrtamTesti, bekle, surekli

PAKET = os.environ.get("MORVELLAN_GUNCELLEME_PAKETI", "")
YAPI = os.environ.get("MORVELLAN_YAPI_KLASORU", "")
BILDIRIM = "/guncelleme.json"
MENU = ("Yardım", "Güncellemeleri denetle\u2026")

ONAY_METNI = ("Morvellan 3.2 yayında. Şimdi güncellensin mi?\n\nGüncelleme bir dakikadan kısa "
              "sürer; uygulama kendiliğinden yeniden açılır.")


def agac_ozeti(kok):
    """Every path under `kok` with its kind, mode and the SHA-256 of its contents."""
    ozet = {}
    for ust, klasorler, dosyalar in os.walk(kok):
        for ad in klasorler + dosyalar:
            yol = os.path.join(ust, ad)
            goreli = os.path.relpath(yol, kok)
            b = os.lstat(yol)
            if os.path.islink(yol):
                ozet[goreli] = ("bag", os.readlink(yol))
            elif os.path.isdir(yol):
                ozet[goreli] = ("klasor", b.st_mode)
            else:
                with open(yol, "rb") as f:
                    ozet[goreli] = ("dosya", b.st_mode, hashlib.sha256(f.read()).hexdigest())
    return ozet


def ozet_al(yol):
    with open(yol, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class GuncellemeTesti(OrtamTesti):
    erisilebilirlik = True

    def setUp(self):
        super().setUp()
        self.panel = self.ortam.panel
        self.kayit = self.ortam.kayit
        self.platform = f"linux-{os.uname().machine}"
        self.paket_adresi = "https://localhost:%d/paket/morvellan-3.2.0.tar.gz" % self.panel.guncelleme_port
        self.web_host = self.kayit["website"].split("://", 1)[1].rstrip("/")

    # -- the update server -------------------------------------------------------------------

    def imzala(self, dosya, anahtar=None):
        """Signs `dosya` with minisign (the record's key unless told) and returns the signature."""
        anahtar = anahtar or self.kayit["_imza_anahtari"]
        imza = dosya + ".minisig"
        subprocess.run(["minisign", "-S", "-s", anahtar, "-m", dosya, "-x", imza,
                        "-t", "Morvellan 3.2.0 deneme paketi"],
                       check=True, stdin=subprocess.DEVNULL, capture_output=True)
        with open(imza, encoding="utf-8") as f:
            return f.read()

    def baska_anahtar(self):
        klasor = os.path.join(self.ortam.gecici, "baska-anahtar")
        os.makedirs(klasor)
        gizli = os.path.join(klasor, "anahtar.key")
        subprocess.run(["minisign", "-G", "-W", "-p", os.path.join(klasor, "anahtar.pub"), "-s", gizli],
                       check=True, stdin=subprocess.DEVNULL, capture_output=True)
        return gizli

    def paketi_koy(self, icerik=None, imza_anahtari=None, imzadan_sonra=None):
        """Serves the 3.2.0 package (or `icerik`) and a manifest offering it; `imzadan_sonra`
        changes the served bytes after signing."""
        if not PAKET or not os.path.exists(PAKET):
            self.fail(f"güncelleme paketi yok: {PAKET!r} (gui.guncelleme_paketi)")
        yol = os.path.join(self.ortam.gecici, "morvellan-3.2.0.tar.gz")
        if icerik is None:
            shutil.copy(PAKET, yol)
        else:
            with open(yol, "wb") as f:
                f.write(icerik)
        imza = self.imzala(yol, imza_anahtari)
        with open(yol, "rb") as f:
            veri = f.read()
        if imzadan_sonra:
            veri = imzadan_sonra(veri)
        self.panel.dosya_koy("paket/morvellan-3.2.0.tar.gz", veri)
        self.bildirim_koy("3.2.0", imza)

    def bildirim_koy(self, surum, imza="imza yok"):
        """The manifest from now on (the newest planted response wins)."""
        self.panel.yanit_koy(BILDIRIM, durum=200, basliklar={"Content-Type": "application/json"},
                             govde=json.dumps({
                                 "version": surum, "notes": "Deneme sürümü",
                                 "pub_date": "2025-01-02T03:04:05Z",
                                 "platforms": {
                                     "windows-x86_64": {"url": "https://localhost/yok.exe", "signature": "yok"},
                                     self.platform: {"url": self.paket_adresi, "signature": imza},
                                 }}))

    def guncelleme_yok(self, **kural):
        """No update from now on: 204 No Content."""
        self.panel.yanit_koy(BILDIRIM, durum=204, govde="", **kural)

    # -- the client --------------------------------------------------------------------------

    def kurulu_istemci(self):
        """Installs this build (3.1.0) into a private prefix, as the .tar.gz of a release would
        be unpacked, and returns its executable."""
        if not YAPI:
            self.fail("MORVELLAN_YAPI_KLASORU yok (ctest verir)")
        self.kok = os.path.join(self.ortam.gecici, "opt", "morvellan")
        subprocess.run(["cmake", "--install", YAPI, "--prefix", self.kok], check=True, capture_output=True)
        return os.path.join(self.kok, "bin", "morvellan")

    def yanindakiler(self):
        return sorted(os.listdir(os.path.dirname(self.kok)))

    def zamanli_denetimi_bekle(self):
        """Waits until the scheduled check 8 s after start has asked the server; returns where
        the request log goes on after it."""
        return self.panel.istek_bekle(BILDIRIM, saniye=40)["sira"] + 1

    def menuden_denetle(self, istemci):
        self.ortam.menu_ogesini_sec(istemci, *MENU)

    # -- boxes -------------------------------------------------------------------------------

    def bul(self, istemci, **secenekler):
        """Accessible objects, or None when the tree changed under the reader (a window coming
        or going): callers poll again."""
        try:
            return self.ortam.erisilebilir_bul(istemci, **secenekler)
        except RuntimeError:
            return None

    def _kutular(self, istemci):
        bulunan = self.bul(istemci, rol="alert")
        return None if bulunan is None else [o["ad"] for o in bulunan]

    def kutular(self, istemci, saniye=20):
        """Title of every message box the client shows (the box is named by its title)."""
        def oku():
            k = self._kutular(istemci)
            return None if k is None else (k,)
        return bekle(oku, saniye, "kutuların listesi")[0]

    def kutu_bekle(self, istemci, baslik, saniye=40):
        """Waits for the box titled `baslik` and returns (message texts, button labels)."""
        bekle(lambda: baslik in (self._kutular(istemci) or []), saniye, f"'{baslik}' kutusu")
        etiketler = bekle(lambda: self.bul(istemci, rol="label", icinde=baslik), 20, "kutunun metni")
        dugmeler = bekle(lambda: self.bul(istemci, rol="push button", icinde=baslik), 20, "kutunun düğmeleri")
        return [o["metin"] for o in etiketler if o.get("metin")], [o["ad"] for o in dugmeler]

    def dugmeye_bas(self, istemci, baslik, dugme):
        self.ortam.erisilebilir_eylem(istemci, rol="push button", ad=dugme, icinde=baslik)

    def kutuyu_kapat(self, istemci, baslik):
        """Presses the box's only button (the standard OK) and waits until the box is gone."""
        self.ortam.erisilebilir_eylem(istemci, rol="push button", icinde=baslik)
        def kapandi():
            k = self._kutular(istemci)
            return k is not None and baslik not in k
        bekle(kapandi, 20, f"'{baslik}' kapansın")


class Kurulum(GuncellemeTesti):
    def test_guncelle_kurar_ve_yeni_surum_acilir(self):
        yol = self.kurulu_istemci()
        self.paketi_koy()
        istemci = self.ortam.istemci_baslat(yol=yol)
        istemci.pencere_bekle("main")

        # The scheduled check offers the release as well.
        etiketler, dugmeler = self.kutu_bekle(istemci, "Güncelleme var")
        self.assertIn(ONAY_METNI, etiketler)
        self.assertEqual(dugmeler, ["Güncelle", "Sonra"])
        sira = len(self.panel.kayit())
        self.dugmeye_bas(istemci, "Güncelleme var", "Güncelle")

        with tarfile.open(PAKET) as t:
            yeni_ozet = hashlib.sha256(t.extractfile("bin/morvellan").read()).hexdigest()
        # The same process now runs the new executable from the install location, has opened
        # its main window, and has removed the old tree once it was up.
        bekle(lambda: ozet_al(f"/proc/{istemci.pid}/exe") == yeni_ozet, 60, "yeni sürüm çalışsın")
        self.assertEqual(os.readlink(f"/proc/{istemci.pid}/exe"), yol)
        # Its main window loaded the local start page and moved on to the panel again.
        self.panel.istek_bekle("/", sonra=sira, saniye=60)
        istemci.pencere_bekle("main")
        bekle(lambda: self.yanindakiler() == ["morvellan"], 40, "eski sürüm silinsin")
        self.assertEqual(ozet_al(yol), yeni_ozet)
        # Neither version wrote anything. (Checked before the menu is used below: GTK itself
        # complains on standard error when AT-SPI activates an item of a closed menu.)
        self.assertEqual(istemci.stdout() + istemci.stderr(), "")

        # And it reports itself as 3.2 to the user.
        self.guncelleme_yok()
        self.menuden_denetle(istemci)
        etiketler, _ = self.kutu_bekle(istemci, "Morvellan güncel")
        self.assertIn("En güncel sürümü kullanıyorsunuz (3.2).", etiketler)

    def imza_tutmaz(self, **paket):
        yol = self.kurulu_istemci()
        once = agac_ozeti(self.kok)
        self.paketi_koy(**paket)
        istemci = self.ortam.istemci_baslat(yol=yol)
        istemci.pencere_bekle("main")
        self.kutu_bekle(istemci, "Güncelleme var")
        self.dugmeye_bas(istemci, "Güncelleme var", "Güncelle")

        etiketler, dugmeler = self.kutu_bekle(istemci, "Güncelleme yapılamadı")
        mesaj = next(e for e in etiketler if e.startswith("Güncelleme kurulamadı: "))
        self.assertTrue(mesaj.endswith(
            f"\n\n{self.web_host} adresinden kurulum dosyasını indirip kurabilirsiniz."), mesaj)
        self.assertEqual(len(dugmeler), 1)
        # The package was fetched, and nothing of it reached the install location.
        self.panel.istek_bekle("/paket/morvellan-3.2.0.tar.gz")
        self.assertTrue(istemci.calisiyor())
        self.assertEqual(agac_ozeti(self.kok), once)
        self.assertEqual(self.yanindakiler(), ["morvellan"])
        self.assertEqual(os.readlink(f"/proc/{istemci.pid}/exe"), yol)
        self.assertEqual(istemci.stdout() + istemci.stderr(), "")
        return mesaj

    def test_baska_anahtarla_imzali_paket_kurulmaz(self):
        mesaj = self.imza_tutmaz(imza_anahtari=self.baska_anahtar())
        self.assertIn("başka bir anahtarla", mesaj)

    def test_imzadan_sonra_degisen_paket_kurulmaz(self):
        def bozuk(veri):
            return veri[:len(veri) // 2] + bytes([veri[len(veri) // 2] ^ 1]) + veri[len(veri) // 2 + 1:]
        mesaj = self.imza_tutmaz(imzadan_sonra=bozuk)
        self.assertIn("imzası doğrulanamadı", mesaj)

    def test_kurulum_sirasinda_oldurulen_istemci_yeniden_acilir(self):
        yol = self.kurulu_istemci()
        eski_ozet = ozet_al(yol)
        with tarfile.open(PAKET) as t:
            yeni_ozet = hashlib.sha256(t.extractfile("bin/morvellan").read()).hexdigest()
        self.paketi_koy()
        for gecikme in (0.0, 0.15, 0.4, 1.0):
            with self.subTest(gecikme=gecikme):
                istemci = self.ortam.istemci_baslat(yol=yol)
                istemci.pencere_bekle("main")
                self.kutu_bekle(istemci, "Güncelleme var")
                self.dugmeye_bas(istemci, "Güncelleme var", "Güncelle")
                # Kill points spread over download, unpacking and the swap.
                time.sleep(gecikme)
                istemci.sinyal(signal.SIGKILL)
                istemci.bitmesini_bekle()

                sonraki = self.ortam.istemci_baslat(yol=yol)
                sonraki.pencere_bekle("main")
                # Whole versions only: the old one or the new one.
                self.assertIn(ozet_al(f"/proc/{sonraki.pid}/exe"), {eski_ozet, yeni_ozet})
                # Leftovers of the interrupted install go once the client is up.
                bekle(lambda: self.yanindakiler() == ["morvellan"], 40, "yarım kurulumun kalıntıları")
                sonraki.durdur()
                if gecikme != 1.0:
                    # Start the next round from 3.1.0 again.
                    shutil.rmtree(self.kok)
                    self.kurulu_istemci()


class Denetim(GuncellemeTesti):
    def test_guncelken_kullanici_denetimi_kisa_surumu_gosterir(self):
        self.guncelleme_yok()
        istemci, _ = self.istemciyi_baslat()
        self.zamanli_denetimi_bekle()
        self.menuden_denetle(istemci)
        etiketler, dugmeler = self.kutu_bekle(istemci, "Morvellan güncel")
        self.assertIn("En güncel sürümü kullanıyorsunuz (3.1).", etiketler)
        self.assertEqual(len(dugmeler), 1)
        # The scheduled check before it showed nothing: this is the only box.
        self.assertEqual(self.kutular(istemci), ["Morvellan güncel"])

    def test_ayni_surum_guncel_sayilir_zamanli_denetim_sessiz(self):
        self.bildirim_koy("3.1.0")
        istemci, _ = self.istemciyi_baslat()
        self.zamanli_denetimi_bekle()
        self.menuden_denetle(istemci)
        etiketler, _ = self.kutu_bekle(istemci, "Morvellan güncel")
        self.assertIn("En güncel sürümü kullanıyorsunuz (3.1).", etiketler)
        self.assertEqual(self.kutular(istemci), ["Morvellan güncel"])

    def test_kullanici_denetimi_yeni_surumu_sorar_sonra_yeniden_sorar(self):
        self.guncelleme_yok()
        istemci, _ = self.istemciyi_baslat()
        sira = self.zamanli_denetimi_bekle()
        self.paketi_koy()
        self.menuden_denetle(istemci)
        etiketler, dugmeler = self.kutu_bekle(istemci, "Güncelleme var")
        self.assertIn(ONAY_METNI, etiketler)
        self.assertEqual(dugmeler, ["Güncelle", "Sonra"])
        self.dugmeye_bas(istemci, "Güncelleme var", "Sonra")
        bekle(lambda: "Güncelleme var" not in self.kutular(istemci), 20, "kutu kapansın")
        # Declined: nothing is downloaded, and the next check offers the same release.
        self.assertEqual(self.panel.istekler("/paket/morvellan-3.2.0.tar.gz"), [])
        self.menuden_denetle(istemci)
        etiketler, _ = self.kutu_bekle(istemci, "Güncelleme var")
        self.assertIn(ONAY_METNI, etiketler)
        self.assertEqual(len(self.panel.istekler(BILDIRIM, sonra=sira)), 2)

    def test_zamanli_denetimin_kutusu_acikken_menu_bir_sey_yapmaz(self):
        self.paketi_koy()
        istemci, _ = self.istemciyi_baslat()
        sira = self.zamanli_denetimi_bekle()
        self.kutu_bekle(istemci, "Güncelleme var")
        self.menuden_denetle(istemci)
        surekli(lambda: self.kutular(istemci) == ["Güncelleme var"]
                and self.panel.istekler(BILDIRIM, sonra=sira) == [], 3, "yeni denetim başlamasın")

    def test_sunucu_yokken_kullanici_denetimi_uyarir(self):
        self.guncelleme_yok()
        istemci, _ = self.istemciyi_baslat()
        self.zamanli_denetimi_bekle()
        self.panel.surec.durdur()
        self.menuden_denetle(istemci)
        etiketler, dugmeler = self.kutu_bekle(istemci, "Güncelleme denetlenemedi")
        mesaj = next(e for e in etiketler if e.startswith("İnternet bağlantınızı denetleyip yeniden deneyin.\n\n"))
        self.assertGreater(len(mesaj), len("İnternet bağlantınızı denetleyip yeniden deneyin.\n\n"))
        self.assertEqual(len(dugmeler), 1)

    def test_sunucu_hatasinda_kullanici_denetimi_uyarir(self):
        self.guncelleme_yok()
        istemci, _ = self.istemciyi_baslat()
        self.zamanli_denetimi_bekle()
        self.panel.yanit_koy(BILDIRIM, durum=503, govde="bakımda")
        self.menuden_denetle(istemci)
        etiketler, _ = self.kutu_bekle(istemci, "Güncelleme denetlenemedi")
        self.assertTrue(any("503" in e for e in etiketler), etiketler)

    def test_bildirim_yalniz_https_ile_ve_guvenilen_hostlardan_gelir(self):
        # The test certificate names localhost and 127.0.0.1 alike, but it is trusted for the
        # hosts of the panel origin and the update endpoint only.
        port = self.panel.guncelleme_port
        self.guncelleme_yok()
        istemci, _ = self.istemciyi_baslat()
        self.zamanli_denetimi_bekle()
        denetlenemedi = "Güncelleme denetlenemedi"
        durumlar = [
            ("ayni_hosta_yonlendirme", {"durum": 302, "basliklar": {"Location": f"https://localhost:{port}/bos.json"}},
             "Morvellan güncel", "(3.1)"),
            ("baska_hosta_yonlendirme", {"durum": 302, "basliklar": {"Location": f"https://127.0.0.1:{port}/bos.json"}},
             denetlenemedi, "certificate"),
            ("http_yonlendirmesi", {"durum": 302, "basliklar": {"Location": f"http://localhost:{port}/bos.json"}},
             denetlenemedi, "yalnızca https"),
            ("sonsuz_yonlendirme", {"durum": 302, "basliklar": {"Location": BILDIRIM}}, denetlenemedi,
             "çok fazla yönlendirdi"),
            ("cok_buyuk", {"durum": 200, "govde": " " * (64 * 1024) + "{}"}, denetlenemedi, "büyük"),
            ("bozuk_json", {"durum": 200, "govde": '{"version": "3.2.0", '}, denetlenemedi, "JSON"),
            ("platform_yok", {"durum": 200, "govde": json.dumps({"version": "3.2.0", "platforms": {}})},
             denetlenemedi, self.platform),
        ]
        self.panel.yanit_koy("/bos.json", durum=204, govde="")
        for ad, kural, baslik, metinde in durumlar:
            with self.subTest(ad):
                self.panel.yanit_koy(BILDIRIM, **kural)
                self.menuden_denetle(istemci)
                etiketler, _ = self.kutu_bekle(istemci, baslik)
                self.assertTrue(any(metinde in e for e in etiketler), etiketler)
                self.kutuyu_kapat(istemci, baslik)

    def test_iki_hizli_secim_tek_denetim(self):
        self.guncelleme_yok()
        istemci, _ = self.istemciyi_baslat()
        sira = self.zamanli_denetimi_bekle()
        # The server takes its time, so the second choice comes while the first check runs.
        self.guncelleme_yok(gecikme=10)
        self.menuden_denetle(istemci)
        self.menuden_denetle(istemci)
        self.kutu_bekle(istemci, "Morvellan güncel")
        self.assertEqual(len(self.panel.istekler(BILDIRIM, sonra=sira)), 1)
        surekli(lambda: self.kutular(istemci) == ["Morvellan güncel"], 2, "tek kutu kalsın")


if __name__ == "__main__":
    unittest.main()
