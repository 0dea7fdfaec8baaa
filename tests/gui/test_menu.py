"""The application menu in the real client: its shortcuts on the US and Turkish layouts, the
window that page actions work on, zoom, opening the page in the browser, the help items and the
predefined editing and window items."""

import json
import os
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from harness.bekle import bekle, surekli  # noqa: E402
from harness.ortam import OrtamTesti  # noqa: E402

PYTHON = "/usr/bin/python3"
ORNEK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ornek_uygulama.py")
KIMLIK = "com.tessaro.morvellan"
GENISLIK = 1320

# The menu as the user reads it (access-key marks are not shown); "—" is a separator.
MENU = [
    ("Dosya", ["Yeni Pencere", "—", "Yeni Müşteri", "Yeni Poliçe", "—", "Tarayıcıda Aç", "—",
               "Ayarlar\u2026", "—", "Close", "Exit"]),
    ("Düzen", ["Undo", "Redo", "—", "Cut", "Copy", "Paste", "Select All", "—", "Ara"]),
    ("Görünüm", ["Yenile", "Geri", "İleri", "—", "Yakınlaştır", "Uzaklaştır", "Gerçek Boyut"]),
    ("Git", ["Pano", "Müşteriler", "Poliçeler", "Yaklaşan Yenilemeler", "Notlar"]),
    ("Pencere", ["Minimize", "Maximize", "—", "Close"]),
    ("Yardım", ["Morvellan Web Sitesi", "Destek: {eposta}", "—", "Güncellemeleri denetle\u2026"]),
]

# A panel page that reports every key pressed with Ctrl, and the value of its text field.
TUS_SAYFASI = """<!doctype html><meta charset="utf-8"><title>Tuşlar</title>
<textarea id="alan" autofocus>abc</textarea>
<script>
var sira = 0;
function bildir(d) { d.sira = sira++; fetch("/__sonuc", {method: "POST", body: JSON.stringify(d)}); }
document.addEventListener("keydown", function (e) {
  if (e.ctrlKey && !/^(Control|Shift)/.test(e.code)) bildir({tur: "tus", kod: e.code, shift: e.shiftKey});
}, true);
document.getElementById("alan").addEventListener("input", function (e) {
  bildir({tur: "deger", deger: e.target.value});
});
</script>"""


class MenuTesti(OrtamTesti):
    def setUp(self):
        super().setUp()
        self.panel = self.ortam.panel
        self.kok = self.panel.kok

    def baslat_ve_panele_gec(self):
        """Starts the client with pages reporting their layout; returns it and its main window
        once the panel root has loaded there."""
        self.panel.yerlesim_bildirsin()
        istemci, ana = self.istemciyi_baslat()
        self.yerlesim_bekle("/")
        return istemci, ana

    def sira(self):
        """Position in the panel's record: what comes after this is new."""
        return len(self.panel.kayit())

    def yerlesim_bekle(self, yol, sonra=0, saniye=30):
        """The layout report of the page at `yol` (exact, with query and fragment)."""
        adres = self.kok + yol
        return self.panel.sonuc_bekle(lambda s: s.get("tur") == "yerlesim" and s["adres"] == adres,
                                      sonra=sonra, saniye=saniye, aciklama=f"{yol} yüklensin")

    def tam_yol_istekleri(self, yol, sonra=0):
        return [k for k in self.panel.kayit(sonra) if k["yol"] == yol and k["yontem"] == "GET"]

    def tam_yol_bekle(self, yol, sonra=0, saniye=30):
        return bekle(lambda: self.tam_yol_istekleri(yol, sonra), saniye, f"GET {yol}")

    def baska_uygulamaya_gec(self):
        """Gives the focus to a window of another program, so no panel window has it."""
        baska = self.ortam.istemci_baslat(argumanlar=[ORNEK, "pencere", "baska"], yol=PYTHON)
        p = baska.pencere_bekle("baska")
        self.ortam.ekran.one_getir(p.kimlik)
        return baska


class Kisayollar(MenuTesti):
    def test_ctrl_2_odaktaki_ikinci_pencerede_acilir_ana_pencerede_degil(self):
        istemci, ana = self.baslat_ve_panele_gec()
        # The main window narrower than a new one: each page's report tells its window apart.
        self.ortam.ekran.boyutlandir(ana.kimlik, 1000, 700)
        bekle(lambda: istemci.pencere("main").boyut == (1000, 700), 10, "ana pencere 1000x700")
        sonra = self.sira()
        self.ortam.tus("ctrl+n", pencere=ana)
        p1 = istemci.pencere_bekle("p-1")
        self.assertEqual(self.yerlesim_bekle("/", sonra)["genislik"], GENISLIK)

        sonra = self.sira()
        self.ortam.tus("ctrl+2", pencere=p1)
        self.assertEqual(self.yerlesim_bekle("/musteriler", sonra)["genislik"], GENISLIK)
        surekli(lambda: len(self.tam_yol_istekleri("/musteriler", sonra)) == 1, 1.5,
                "müşteri listesi bir kez, yalnız ikinci pencerede açılsın")
        # The main window still shows the panel root: reloading it asks for "/".
        sonra = self.sira()
        self.ortam.tus("ctrl+r", pencere=ana)
        self.assertEqual(self.yerlesim_bekle("/", sonra)["genislik"], 1000)

    def test_ctrl_shift_3_yaklasanlar_ctrl_3_policeler_iki_duzende(self):
        istemci, ana = self.baslat_ve_panele_gec()
        for duzen in ("us", "tr"):
            with self.subTest(duzen=duzen):
                self.ortam.klavye_duzeni(duzen)
                sonra = self.sira()
                self.ortam.tus("ctrl+shift+3", pencere=ana)
                self.yerlesim_bekle("/policeler?durum=yaklasan", sonra)
                self.assertEqual(self.tam_yol_istekleri("/policeler", sonra), [])

                sonra = self.sira()
                self.ortam.tus("ctrl+3", pencere=ana)
                self.yerlesim_bekle("/policeler", sonra)
                self.assertEqual(self.tam_yol_istekleri("/policeler?durum=yaklasan", sonra), [])

    def test_git_kisayollari(self):
        istemci, ana = self.baslat_ve_panele_gec()
        for tus, yol in (("ctrl+4", "/notlar"), ("ctrl+2", "/musteriler"), ("ctrl+1", "/"),
                         ("ctrl+shift+m", "/musteriler/yeni"), ("ctrl+shift+p", "/policeler/yeni"),
                         ("ctrl+comma", "/ayarlar")):
            with self.subTest(tus=tus):
                sonra = self.sira()
                self.ortam.tus(tus, pencere=ana)
                self.yerlesim_bekle(yol, sonra)

    def test_turkce_duzende_noktalama_kisayollari(self):
        istemci, ana = self.baslat_ve_panele_gec()
        self.ortam.klavye_duzeni("tr")
        # "," has its own key on the Turkish layout.
        sonra = self.sira()
        self.ortam.tus("ctrl+comma", pencere=ana)
        self.yerlesim_bekle("/ayarlar", sonra)
        # ö sits where US has ",": the US place counts as well.
        sonra = self.sira()
        self.ortam.tus("ctrl+1", "ctrl+odiaeresis", pencere=ana)
        self.yerlesim_bekle("/ayarlar", sonra)

    def test_yakinlastir_alti_kez_yuzde_160_gercek_boyut_ve_yeni_pencere(self):
        istemci, ana = self.baslat_ve_panele_gec()
        temel = self.yerlesim_bekle("/")["genislik"]
        self.assertEqual(temel, GENISLIK)

        def yeniden_olc(*tuslar):
            sonra = self.sira()
            self.ortam.tus(*tuslar, "ctrl+r", pencere=ana)
            return self.yerlesim_bekle("/", sonra)["genislik"]

        # A page at 160 % is 1320 / 1.6 = 825 CSS pixels wide.
        self.assertAlmostEqual(temel / yeniden_olc(*["ctrl+equal"] * 6), 1.6, places=2)
        self.assertEqual(yeniden_olc("ctrl+0"), temel)
        # Down to 50 % and no further.
        self.assertAlmostEqual(temel / yeniden_olc(*["ctrl+minus"] * 7), 0.5, places=2)

        # A new window starts at 100 %; the main window stays at 50 %.
        sonra = self.sira()
        self.ortam.tus("ctrl+n", pencere=ana)
        istemci.pencere_bekle("p-1")
        self.assertEqual(self.yerlesim_bekle("/", sonra)["genislik"], GENISLIK)
        self.assertAlmostEqual(temel / yeniden_olc(), 0.5, places=2)

    def test_turkce_duzende_yakinlastir_uzaklastir(self):
        istemci, ana = self.baslat_ve_panele_gec()
        self.ortam.klavye_duzeni("tr")

        def yeniden_olc(*tuslar):
            sonra = self.sira()
            self.ortam.tus(*tuslar, "ctrl+r", pencere=ana)
            return GENISLIK / self.yerlesim_bekle("/", sonra)["genislik"]

        # "=" is Shift+0 here; "-" has its own key, and the key where US has "-" ("*") counts.
        self.assertAlmostEqual(yeniden_olc("ctrl+shift+0", "ctrl+shift+0"), 1.2, places=2)
        self.assertAlmostEqual(yeniden_olc("ctrl+minus"), 1.1, places=2)
        self.assertAlmostEqual(yeniden_olc("ctrl+asterisk"), 1.0, places=2)
        self.assertAlmostEqual(yeniden_olc("ctrl+shift+0", "ctrl+0"), 1.0, places=2)

    def test_ara_arama_alanini_odaklar_ve_icerigini_secer(self):
        istemci, ana = self.baslat_ve_panele_gec()
        self.panel.yonlendir("/musteriler", "/musteriler?ara=Kaya", kez=1)
        sonra = self.sira()
        self.ortam.tus("ctrl+2", pencere=ana)
        self.yerlesim_bekle("/musteriler?ara=Kaya", sonra)
        sonra = self.sira()
        # Typing replaces the selected content of the field, Return sends the form.
        self.ortam.tus("ctrl+f", pencere=ana)
        self.ortam.ekran.yaz("Demir")
        self.ortam.tus("Return")
        self.tam_yol_bekle("/musteriler?ara=Demir", sonra)
        self.assertEqual([k["yol"] for k in self.panel.kayit(sonra) if "ara=" in k["yol"]],
                         ["/musteriler?ara=Demir"])

    def test_ara_arama_alani_olmayan_sayfada_bir_sey_yapmaz(self):
        istemci, ana = self.baslat_ve_panele_gec()
        sonra = self.sira()
        self.ortam.tus("ctrl+f", pencere=ana)
        self.ortam.ekran.yaz("Demir")
        self.ortam.tus("Return")
        surekli(lambda: self.panel.kayit(sonra) == [], 1.5, "sayfa bir şey göndermesin")

    def test_yenile_geri_ileri_iki_duzende(self):
        istemci, ana = self.baslat_ve_panele_gec()
        for duzen, geri, ileri in (("us", "ctrl+bracketleft", "ctrl+bracketright"),
                                   ("tr", "ctrl+ISO_Level3_Shift+8", "ctrl+ISO_Level3_Shift+9"),
                                   ("tr", "ctrl+gbreve", "ctrl+udiaeresis")):
            with self.subTest(duzen=duzen, geri=geri):
                self.ortam.klavye_duzeni(duzen)
                sonra = self.sira()
                self.ortam.tus("ctrl+2", pencere=ana)
                self.yerlesim_bekle("/musteriler", sonra)
                sonra = self.sira()
                self.ortam.tus("ctrl+4", pencere=ana)
                self.yerlesim_bekle("/notlar", sonra)
                # The panel's pages are "no-store": going back and forth loads them again.
                sonra = self.sira()
                self.ortam.tus(geri, pencere=ana)
                self.yerlesim_bekle("/musteriler", sonra)
                sonra = self.sira()
                self.ortam.tus(ileri, pencere=ana)
                self.yerlesim_bekle("/notlar", sonra)
                sonra = self.sira()
                self.ortam.tus("ctrl+r", pencere=ana)
                self.yerlesim_bekle("/notlar", sonra)

    def test_duzenleme_tuslari_sayfaya_ulasir_menu_kisayollari_ulasmaz(self):
        self.panel.yanit_koy("/", govde=TUS_SAYFASI, basliklar={"Content-Type": "text/html; charset=utf-8"})
        istemci, ana = self.istemciyi_baslat()
        self.tam_yol_bekle("/")
        sonra = self.sira()
        # Taken by the menu: find (nothing to find here), zoom in, actual size.
        self.ortam.tus("ctrl+f", "ctrl+equal", "ctrl+0", pencere=ana)
        # The page's own editing keys.
        self.ortam.tus("ctrl+a", "ctrl+c", "ctrl+v", "ctrl+x", "ctrl+z", "ctrl+shift+z", "ctrl+shift+n")

        def kodlar():
            # Reports may reach the server out of order; the page numbers them.
            return [(s["kod"], s["shift"]) for s in sorted(self.panel.sonuclar(sonra, tur="tus"),
                                                           key=lambda s: s["sira"])]
        beklenen = [("KeyA", False), ("KeyC", False), ("KeyV", False), ("KeyX", False), ("KeyZ", False),
                    ("KeyZ", True), ("KeyN", True)]
        bekle(lambda: len(kodlar()) >= len(beklenen), 20, "sayfa tuşları görsün")
        self.assertEqual(kodlar(), beklenen)

    def test_tarayicida_ac_sorgu_ve_parca_ile(self):
        istemci, ana = self.baslat_ve_panele_gec()
        hedef = "/policeler?durum=yaklasan#TR-2024-00412"
        self.panel.yonlendir("/notlar", hedef, kez=1)
        sonra = self.sira()
        self.ortam.tus("ctrl+4", pencere=ana)
        self.yerlesim_bekle(hedef, sonra)
        self.ortam.tus("ctrl+shift+o", pencere=ana)
        self.ortam.adres_acilmasini_bekle(self.kok + hedef)
        surekli(lambda: self.ortam.acilan_adresler() == [self.kok + hedef], 1, "başka adres açılmasın")

    def test_ctrl_w_odaktaki_pencereyi_ctrl_q_hepsini_kapatir(self):
        istemci, ana = self.baslat_ve_panele_gec()
        self.ortam.tus("ctrl+n", pencere=ana)
        p1 = istemci.pencere_bekle("p-1")
        self.ortam.tus("ctrl+w", pencere=p1)
        istemci.pencere_yok_bekle("p-1")
        self.assertIsNotNone(istemci.pencere("main"))
        self.ortam.tus("ctrl+n", pencere=ana)
        istemci.pencere_bekle("p-2")
        self.ortam.tus("ctrl+q", pencere=ana)
        self.assertEqual(istemci.bitmesini_bekle(15), 0)
        self.assertEqual(istemci.stderr(), "")


class Menuler(MenuTesti):
    erisilebilirlik = True

    def menu_cubuklari(self, istemci):
        """The menu bar of every window of the client, as (menu, [item names]) lists."""
        agac = self.ortam.atspi("agac", istemci.pid, derinlik=6)
        cubuklar = []

        def dolas(d):
            if d.get("rol") == "menu bar":
                cubuklar.append([(m["ad"], ["—" if o["rol"] == "separator" else o["ad"]
                                            for o in m.get("cocuklar", [])])
                                 for m in d.get("cocuklar", []) if m.get("rol") == "menu"])
                return
            for c in d.get("cocuklar", []):
                dolas(c)
        dolas(agac)
        return cubuklar

    def beklenen_menu(self):
        eposta = self.ortam.kayit["supportEmail"]
        return [(ad, [o.format(eposta=eposta) for o in ogeler]) for ad, ogeler in MENU]

    def test_yeni_pencere_panel_kokunde_tam_menu_cubuguyla(self):
        istemci, ana = self.baslat_ve_panele_gec()
        self.assertEqual(self.menu_cubuklari(istemci), [self.beklenen_menu()])
        sonra = self.sira()
        self.ortam.tus("ctrl+n", pencere=ana)
        p1 = istemci.pencere_bekle("p-1")
        self.yerlesim_bekle("/", sonra)
        self.assertEqual(p1.baslik, "Morvellan")
        bekle(lambda: len(self.menu_cubuklari(istemci)) == 2, 20, "iki menü çubuğu")
        self.assertEqual(self.menu_cubuklari(istemci), [self.beklenen_menu()] * 2)
        # From the menu as well, whichever window has the focus: the next label.
        sonra = self.sira()
        self.ortam.menu_ogesini_sec(istemci, "Dosya", "Yeni Pencere")
        istemci.pencere_bekle("p-2")
        self.yerlesim_bekle("/", sonra)

    def test_site_ve_destek_sisteme_verilir(self):
        istemci, ana = self.baslat_ve_panele_gec()
        site = "https://" + urllib.parse.urlsplit(self.ortam.kayit["website"]).hostname + "/"
        destek = "mailto:" + self.ortam.kayit["supportEmail"]
        self.ortam.menu_ogesini_sec(istemci, "Yardım", "Morvellan Web Sitesi")
        self.ortam.adres_acilmasini_bekle(site)
        self.ortam.menu_ogesini_sec(istemci, "Yardım", "Destek: " + self.ortam.kayit["supportEmail"])
        self.ortam.adres_acilmasini_bekle(destek)
        self.assertEqual(self.ortam.acilan_adresler(), [site, destek])

    def test_menuden_git_ve_tarayicida_ac(self):
        istemci, ana = self.baslat_ve_panele_gec()
        sonra = self.sira()
        self.ortam.menu_ogesini_sec(istemci, "Git", "Yaklaşan Yenilemeler")
        self.yerlesim_bekle("/policeler?durum=yaklasan", sonra)
        self.ortam.menu_ogesini_sec(istemci, "Dosya", "Tarayıcıda Aç")
        self.ortam.adres_acilmasini_bekle(self.kok + "/policeler?durum=yaklasan")

    def test_duzenleme_ogeleri_sayfanin_metnine_islenir(self):
        self.panel.yanit_koy("/", govde=TUS_SAYFASI, basliklar={"Content-Type": "text/html; charset=utf-8"})
        istemci, ana = self.istemciyi_baslat()
        self.tam_yol_bekle("/")
        self.ortam.ekran.one_getir(ana.kimlik)
        sonra = self.sira()

        def degerler():
            return [s["deger"] for s in sorted(self.panel.sonuclar(sonra, tur="deger"), key=lambda s: s["sira"])]

        adimlar = [("Select All", None), ("Cut", ""), ("Paste", "abc"), ("Paste", "abcabc"),
                   ("Undo", "abc"), ("Redo", "abcabc")]
        beklenen = []
        for oge, deger in adimlar:
            with self.subTest(oge=oge):
                self.ortam.menu_ogesini_sec(istemci, "Düzen", oge)
                if deger is not None:
                    beklenen.append(deger)
                    bekle(lambda: len(degerler()) >= len(beklenen), 20, f"{oge} sonrası metin")
                    self.assertEqual(degerler(), beklenen)
        # Copy leaves the text as it is and fills the clipboard.
        self.ortam.menu_ogesini_sec(istemci, "Düzen", "Select All")
        self.ortam.menu_ogesini_sec(istemci, "Düzen", "Copy")
        self.ortam.tus("End", pencere=ana)
        self.ortam.menu_ogesini_sec(istemci, "Düzen", "Paste")
        beklenen.append("abcabcabcabc")
        bekle(lambda: len(degerler()) >= len(beklenen), 20, "kopyalanan metin yapıştırılsın")
        self.assertEqual(degerler(), beklenen)

    def test_pencere_ogeleri_ve_iki_kapat(self):
        istemci, ana = self.baslat_ve_panele_gec()
        self.ortam.menu_ogesini_sec(istemci, "Pencere", "Maximize")
        bekle(lambda: istemci.pencere("main").buyutulmus, 10, "ana pencere büyütülsün")
        self.ortam.menu_ogesini_sec(istemci, "Pencere", "Maximize")
        bekle(lambda: not istemci.pencere("main").buyutulmus, 10, "eski boyutuna dönsün")
        self.ortam.menu_ogesini_sec(istemci, "Pencere", "Minimize")
        bekle(lambda: istemci.pencere("main").simge_durumunda, 10, "simge durumuna küçülsün")

        self.ortam.ekran.one_getir(ana.kimlik)
        self.ortam.tus("ctrl+n", pencere=ana)
        istemci.pencere_bekle("p-1")
        bekle(lambda: len(self.menu_cubuklari(istemci)) == 2, 20, "iki menü çubuğu")
        # "Close" of the main window's "Pencere" menu closes the main window only.
        self.ortam.menu_ogesini_sec(istemci, "Pencere", "Close")
        istemci.pencere_yok_bekle("main")
        self.assertIsNotNone(istemci.pencere("p-1"))
        self.assertTrue(istemci.calisiyor())
        # "Close" of "Dosya" acts the same; the last window closed, the program ends.
        self.ortam.menu_ogesini_sec(istemci, "Dosya", "Close")
        self.assertEqual(istemci.bitmesini_bekle(15), 0)

    def test_cikis_her_pencereyi_yerini_kaydederek_kapatir(self):
        istemci, ana = self.baslat_ve_panele_gec()
        self.ortam.tus("ctrl+n", pencere=ana)
        p1 = istemci.pencere_bekle("p-1")
        self.ortam.ekran.tasi(p1.kimlik, 150, 110)
        self.ortam.ekran.boyutlandir(p1.kimlik, 1000, 700)
        bekle(lambda: (istemci.pencere("p-1").cerceve_konumu, istemci.pencere("p-1").boyut)
              == ((150, 110), (1000, 700)), 10, "p-1 taşınsın")
        self.ortam.menu_ogesini_sec(istemci, "Dosya", "Exit")
        self.assertEqual(istemci.bitmesini_bekle(15), 0)
        with open(os.path.join(self.ortam.xdg_config, KIMLIK, "pencere-durumu.json"), encoding="utf-8") as f:
            durum = json.load(f)
        self.assertEqual(sorted(durum), ["main", "p-1"])
        self.assertEqual((durum["p-1"]["genislik"], durum["p-1"]["yukseklik"]), (1000, 700))

    def test_yenile_odak_yokken_ana_pencerede_ana_pencere_kapaliysa_hicbir_yerde(self):
        istemci, ana = self.baslat_ve_panele_gec()
        self.baska_uygulamaya_gec()
        # No panel window has the focus: the action goes to "main".
        sonra = self.sira()
        self.ortam.menu_ogesini_sec(istemci, "Görünüm", "Yenile")
        self.yerlesim_bekle("/", sonra)

        self.ortam.tus("ctrl+n", pencere=ana)
        p1 = istemci.pencere_bekle("p-1")
        self.ortam.ekran.kapat(ana.kimlik)
        istemci.pencere_yok_bekle("main")
        self.baska_uygulamaya_gec()
        sonra = self.sira()
        self.ortam.menu_ogesini_sec(istemci, "Görünüm", "Yenile")
        surekli(lambda: self.panel.kayit(sonra) == [], 1.5, "hiçbir pencere yenilenmesin")
        self.assertTrue(istemci.calisiyor())


class BaslangicSayfasinda(MenuTesti):
    cevrimici = False
    erisilebilirlik = True

    def test_tarayicida_ac_panel_kokunu_verir(self):
        istemci, ana = self.istemciyi_baslat()
        # The start page waits for the network and says so.
        self.ortam.erisilebilir_bekle(istemci, saniye=30, web=True, rol="heading",
                                      ad="İnternet bağlantısı yok")
        self.ortam.tus("ctrl+shift+o", pencere=ana)
        self.ortam.adres_acilmasini_bekle(self.kok + "/")
        self.assertEqual(self.ortam.acilan_adresler(), [self.kok + "/"])
