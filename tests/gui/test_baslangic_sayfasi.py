"""The local start page in the real client: opening on the panel root when online, the offline
notice and its way out, the product mark's pulse, and what the window looks like."""

import os
import unittest

import gi

from harness import OrtamTesti, bekle, surekli

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

ZEMIN = (0x0B, 0x2E, 0x30)
BEYAZ = (0xFF, 0xFF, 0xFF)
DUGME = (0x6E, 0xE7, 0xCF)
PARAGRAF = (0xA7, 0xC3, 0xC0)
# The mark's white sheet drawn at opacity 0.5 over the page background.
SOLUK_YAPRAK = (133, 151, 152)
# The window's own theme colour and the engine's white: what a flash before the page would show.
ACIK_RENKLER = {(0xF6, 0xF5, 0xF4), BEYAZ}

ACILIYOR = "Morvellan açılıyor…"
BAGLANTI_YOK = "İnternet bağlantısı yok"
PARAGRAF_METNI = ("Morvellan'u kullanmak için internete bağlı olmanız gerekiyor. "
                  "Bağlantı gelince uygulama kendiliğinden açılır.")
TEKRAR = "Tekrar dene"
# One cycle of the pulse is 1.6 s: a still mark must stay still for longer than that.
NABIZ_DONGUSU = 1.6

# A panel root that tells the test what the window's history holds, then tries to go back; if
# the page is still there a second later, going back did nothing.
GERI_SAYFASI = """<!doctype html><meta charset="utf-8"><title>Pano</title><script>
function bildir(d) {
  d.tur = "geri";
  fetch("/__sonuc", {method: "POST", body: JSON.stringify(d)});
}
bildir({adim: "yuklendi", adres: location.href, uzunluk: history.length});
setTimeout(function () {
  history.back();
  setTimeout(function () { bildir({adim: "kaldi", adres: location.href}); }, 1000);
}, 300);
</script><p>Pano</p>"""

# A panel root with no background of its own: it shows the web view's colour.
ZEMINSIZ_SAYFA = "<!doctype html><meta charset=\"utf-8\"><title>Pano</title><p>Pano</p>"


class Goruntu:
    """The client area of one window, read from a screenshot of the display."""

    def __init__(self, ortam, pencere, ad):
        yol = os.path.join(ortam.gecici, f"{ad}.png")
        ortam.ekran.calistir("/usr/bin/import", "-display", ortam.ekran.ad, "-window", "root",
                             "-crop", f"{pencere.genislik}x{pencere.yukseklik}+{pencere.x}+{pencere.y}",
                             "+repage", yol)
        pb = GdkPixbuf.Pixbuf.new_from_file(yol)
        self.genislik, self.yukseklik = pb.get_width(), pb.get_height()
        self._satir, self._kanal = pb.get_rowstride(), pb.get_n_channels()
        self._veri = pb.get_pixels()

    def renk(self, x, y):
        o = y * self._satir + x * self._kanal
        return tuple(self._veri[o:o + 3])

    def noktalar(self, renk, alan=None):
        """(x, y) of every pixel of exactly this colour, within alan=(x0, y0, x1, y1)."""
        x0, y0, x1, y1 = alan or (0, 0, self.genislik, self.yukseklik)
        return [(x, y) for y in range(max(y0, 0), min(y1, self.yukseklik))
                for x in range(max(x0, 0), min(x1, self.genislik)) if self.renk(x, y) == renk]

    def kutu(self, renk, alan=None):
        n = self.noktalar(renk, alan)
        if not n:
            return None
        return (min(x for x, _ in n), min(y for _, y in n), max(x for x, _ in n) + 1,
                max(y for _, y in n) + 1)

    def zemin(self):
        """A point of the web view away from the centred content (the menu bar is at the top)."""
        return self.renk(20, self.yukseklik - 20)

    def baskin_renk_payi(self, renk):
        """Share of pixels (sampled every 4th in both directions) of exactly this colour."""
        ornek = [self.renk(x, y) for y in range(0, self.yukseklik, 4)
                 for x in range(0, self.genislik, 4)]
        return sum(1 for r in ornek if r == renk) / len(ornek)

    def ozet(self):
        return bytes(self._veri)


def hareketi_azalt(ortam):
    """The desktop setting that asks programs for less motion (prefers-reduced-motion in pages)."""
    klasor = os.path.join(ortam.xdg_config, "gtk-3.0")
    os.makedirs(klasor, exist_ok=True)
    with open(os.path.join(klasor, "settings.ini"), "w", encoding="utf-8") as f:
        f.write("[Settings]\ngtk-enable-animations=false\n")


def boyandi(ortam, pencere, ad):
    """Waits until the page has painted its text (white heading pixels on the background)."""
    son = {}

    def hazir():
        g = Goruntu(ortam, pencere, ad)
        son.update(zemin=g.zemin(), beyaz=len(g.noktalar(BEYAZ)))
        return g if son["zemin"] == ZEMIN and son["beyaz"] > 100 else None
    try:
        return bekle(hazir, 30, "başlangıç sayfası çizilsin")
    except AssertionError as hata:
        raise AssertionError(f"{hata} (son kare: {son})") from None


class CevrimiciAcilis(OrtamTesti):
    def test_panel_kokunu_acar_ve_geri_baslangic_sayfasina_donmez(self):
        panel = self.ortam.panel
        panel.yanit_koy("/", govde=GERI_SAYFASI)
        self.istemciyi_baslat()

        yuklendi = panel.sonuc_bekle(lambda s: s.get("tur") == "geri" and s["adim"] == "yuklendi",
                                     aciklama="panel kökü yüklensin")
        self.assertEqual(yuklendi["adres"], panel.adres("/"))
        # The start page replaced itself: it is not an entry of the window's history.
        self.assertEqual(yuklendi["uzunluk"], 1)

        kaldi = panel.sonuc_bekle(lambda s: s.get("tur") == "geri" and s["adim"] == "kaldi",
                                  aciklama="geri gidildikten sonra panel kökü yerinde kalsın")
        self.assertEqual(kaldi["adres"], panel.adres("/"))
        # Had Back reached the start page, it would have sent the window to the root again.
        self.assertEqual(len(panel.istekler("/")), 1)
        self.assertEqual(
            len([s for s in panel.sonuclar(tur="geri") if s["adim"] == "yuklendi"]), 1)

    def test_panel_sayfasi_motorun_beyaz_zemini_uzerinde_gorunur(self):
        # The page's dark colour is the view's only while the start page shows.
        self.ortam.panel.yanit_koy("/", govde=ZEMINSIZ_SAYFA)
        istemci, pencere = self.istemciyi_baslat()
        self.ortam.panel.istek_bekle("/")
        bekle(lambda: Goruntu(self.ortam, pencere, "panel").zemin() == BEYAZ, 30,
              "zeminsiz panel sayfası beyaz zeminde görünsün")


def panel_kokunu_indirme_yap(ortam):
    """Online, but the panel root answers with a file: the web view downloads it instead of
    leaving the start page, which stays in its opening state with no navigation pending (while
    one is pending, a web view without compositing stops painting the page it leaves)."""
    ortam.panel.yanit_koy("/", govde="pano", basliklar={
        "Content-Type": "text/plain", "Content-Disposition": "attachment; filename=pano.txt"})


# A panel page that tries to reach the start page: read it, frame it, go to it.
YEREL_SAYFAYA_ULASMA = """<!doctype html><meta charset="utf-8"><title>Pano</title><body><script>
var hedef = "morvellan://%s/index.html";
function bildir(d) {
  d.tur = "yerel";
  fetch("/__sonuc", {method: "POST", body: JSON.stringify(d)});
}
fetch(hedef).then(function (r) { bildir({adim: "okuma", basarili: true, durum: r.status}); },
                  function () { bildir({adim: "okuma", basarili: false}); });
var cerceve = document.createElement("iframe");
cerceve.src = hedef;
document.body.appendChild(cerceve);
setTimeout(function () {
  location.href = hedef;
  setTimeout(function () { bildir({adim: "kaldi", adres: location.href}); }, 1500);
}, 1500);
</script>"""


class YerelSayfayaUzaktanErisim(OrtamTesti):
    def test_panel_sayfasi_baslangic_sayfasini_okuyamaz_cerceveleyemez_acamaz(self):
        panel = self.ortam.panel
        panel.yanit_koy("/", govde=YEREL_SAYFAYA_ULASMA % self.ortam.kayit["localAssetHost"])
        self.istemciyi_baslat()
        okuma = panel.sonuc_bekle(lambda s: s.get("tur") == "yerel" and s["adim"] == "okuma")
        self.assertFalse(okuma["basarili"], okuma)
        kaldi = panel.sonuc_bekle(lambda s: s.get("tur") == "yerel" and s["adim"] == "kaldi")
        self.assertEqual(kaldi["adres"], panel.adres("/"))
        # A start page that loaded in the frame or the window would have gone on to the root.
        self.assertEqual(len(panel.istekler("/")), 1)


class AcilisGorunumu(OrtamTesti):
    erisilebilirlik = True

    def setUp(self):
        super().setUp()
        panel_kokunu_indirme_yap(self.ortam)

    def test_ilk_kareden_sayfa_renginde_acilir_ve_acilis_metnini_gosterir(self):
        istemci = self.ortam.istemci_baslat()
        pencere = istemci.pencere_bekle("main")
        # From the first frame on the window shows the page's colour, never a light flash.
        kareler = []

        def cizildi():
            g = Goruntu(self.ortam, pencere, f"acilis-{len(kareler)}")
            kareler.append(g.zemin())
            return g if g.zemin() == ZEMIN and len(g.noktalar(BEYAZ)) > 100 else None
        g = bekle(cizildi, 30, "açılış ekranı çizilsin")
        self.assertFalse(ACIK_RENKLER & set(kareler), f"açık renkli kare: {kareler}")

        self.ortam.panel.istek_bekle("/")
        self.assertGreater(g.baskin_renk_payi(ZEMIN), 0.9)
        self.assertEqual(g.noktalar(DUGME), [], "çevrimdışı düğmesi görünmemeli")
        self.assertEqual(g.noktalar(PARAGRAF), [])

        basliklar = self.ortam.erisilebilir_bul(istemci, web=True, rol="heading")
        self.assertEqual([b["ad"] for b in basliklar], [ACILIYOR])
        self.assertEqual(self.ortam.erisilebilir_bul(istemci, web=True, rol="push button"), [])

    def test_isaret_nabiz_gibi_atar(self):
        istemci, pencere = self.istemciyi_baslat()
        self.ortam.panel.istek_bekle("/")
        ilk = boyandi(self.ortam, pencere, "nabiz-0").ozet()
        bekle(lambda: Goruntu(self.ortam, pencere, "nabiz").ozet() != ilk, 10,
              "işaret nabız gibi atsın")


class AzaltilmisHareket(OrtamTesti):
    def test_hareket_azaltildiginda_isaret_kipirdamaz(self):
        panel_kokunu_indirme_yap(self.ortam)
        hareketi_azalt(self.ortam)
        istemci, pencere = self.istemciyi_baslat()
        self.ortam.panel.istek_bekle("/")
        ilk = boyandi(self.ortam, pencere, "durgun-0").ozet()
        surekli(lambda: Goruntu(self.ortam, pencere, "durgun").ozet() == ilk, NABIZ_DONGUSU * 1.5,
                "işaret yerinde dursun")


class CevrimdisiAcilis(OrtamTesti):
    cevrimici = False
    erisilebilirlik = True

    def cevrimdisi_blogu(self, istemci):
        self.ortam.erisilebilir_bekle(istemci, saniye=30, web=True, rol="heading", ad=BAGLANTI_YOK)
        basliklar = self.ortam.erisilebilir_bul(istemci, web=True, rol="heading")
        self.assertEqual([b["ad"] for b in basliklar], [BAGLANTI_YOK])
        paragraflar = self.ortam.erisilebilir_bul(istemci, web=True, rol="paragraph")
        self.assertEqual([p["metin"] for p in paragraflar], [PARAGRAF_METNI])
        dugmeler = self.ortam.erisilebilir_bul(istemci, web=True, rol="push button")
        self.assertEqual([d["ad"] for d in dugmeler], [TEKRAR])

    def test_baglanti_yokken_bildirir_ve_gelince_kendiliginden_panele_gecer(self):
        panel = self.ortam.panel
        panel.yanit_koy("/", govde=GERI_SAYFASI)
        istemci, pencere = self.istemciyi_baslat()
        self.cevrimdisi_blogu(istemci)
        self.assertEqual(panel.istekler("/"), [])

        self.ortam.cevrimici(True)
        # The engine reports the route 1-5 s late; no press is needed.
        yuklendi = panel.sonuc_bekle(lambda s: s.get("tur") == "geri" and s["adim"] == "yuklendi",
                                     saniye=30, aciklama="bağlantı gelince panel kökü açılsın")
        self.assertEqual(yuklendi["adres"], panel.adres("/"))
        # Once loaded, only a replace keeps the start page out of the history.
        self.assertEqual(yuklendi["uzunluk"], 1)
        panel.sonuc_bekle(lambda s: s.get("tur") == "geri" and s["adim"] == "kaldi",
                          aciklama="geri gidildikten sonra panel kökü yerinde kalsın")
        self.assertEqual(len(panel.istekler("/")), 1)
        self.assertFalse(self.ortam.erisilebilir_bul(istemci, web=True, rol="heading",
                                                     ad=BAGLANTI_YOK))

    def test_tekrar_dene_baglanti_yokken_bildirimi_korur(self):
        istemci, pencere = self.istemciyi_baslat()
        self.cevrimdisi_blogu(istemci)
        g = boyandi(self.ortam, pencere, "tekrar")
        x0, y0, x1, y1 = g.kutu(DUGME)
        for _ in range(2):
            self.ortam.ekran.tikla(pencere.kimlik, (x0 + x1) / 2, (y0 + y1) / 2)
        # The panel answers on loopback even offline: a press that navigated would show here.
        surekli(lambda: not self.ortam.panel.istekler("/"), 2, "panele gidilmesin")
        self.cevrimdisi_blogu(istemci)

    def test_cevrimdisi_ekrani(self):
        istemci, pencere = self.istemciyi_baslat()
        self.cevrimdisi_blogu(istemci)
        g = boyandi(self.ortam, pencere, "cevrimdisi")
        self.assertGreater(g.baskin_renk_payi(ZEMIN), 0.85)

        dugme = g.kutu(DUGME)
        self.assertIsNotNone(dugme, "düğme görünmüyor")
        dx0, dy0, dx1, dy1 = dugme
        self.assertGreater(len(g.noktalar(DUGME)), 2000)
        self.assertGreater(dx1 - dx0, dy1 - dy0)
        # Text line of the page's font plus 10 px above and below.
        self.assertTrue(36 <= dy1 - dy0 <= 50, dugme)
        # The button is centred in the window.
        self.assertLessEqual(abs((dx0 + dx1) / 2 - g.genislik / 2), 2)

        # The heading is white and stands above the paragraph, which stands above the button.
        baslik = g.kutu(BEYAZ)
        self.assertIsNotNone(baslik, "beyaz başlık yok")
        self.assertLess(baslik[3], dy0)
        paragraf = g.kutu(PARAGRAF)
        self.assertIsNotNone(paragraf, "paragraf rengi yok")
        self.assertLess(baslik[3], paragraf[1] + 2)
        self.assertLess(paragraf[3], dy0)

        # Above the heading the mark, dimmed: its white sheet at half opacity, nothing white.
        isaret_alani = (g.genislik // 2 - 40, baslik[1] - 20 - 80, g.genislik // 2 + 40, baslik[1])
        self.assertGreater(len(g.noktalar(SOLUK_YAPRAK, isaret_alani)), 500)
        self.assertEqual(g.noktalar(BEYAZ, isaret_alani), [])

        # Offline, the mark does not pulse.
        ilk = g.ozet()
        surekli(lambda: Goruntu(self.ortam, pencere, "cevrimdisi-durgun").ozet() == ilk,
                NABIZ_DONGUSU * 1.5, "işaret yerinde dursun")

        # Keyboard focus: a 2 px white outline, 2 px outside the button.
        self.ortam.tus("Tab", pencere=pencere)
        orta_y = (dy0 + dy1) // 2
        orta_x = (dx0 + dx1) // 2

        def cerceve():
            k = Goruntu(self.ortam, pencere, "odak")
            return k if k.renk(dx0 - 3, orta_y) == BEYAZ else None
        k = bekle(cerceve, 10, "düğmenin odak çerçevesi")
        for x, y in ((dx0 - 4, orta_y), (dx1 + 3, orta_y), (orta_x, dy0 - 4), (orta_x, dy1 + 3),
                     (dx0 - 3, orta_y), (dx1 + 2, orta_y), (orta_x, dy0 - 3), (orta_x, dy1 + 2)):
            self.assertEqual(k.renk(x, y), BEYAZ, (x, y))
        for x, y in ((dx0 - 1, orta_y), (dx0 - 2, orta_y), (dx1, orta_y), (dx1 + 1, orta_y),
                     (dx0 - 5, orta_y), (dx1 + 4, orta_y)):
            self.assertEqual(k.renk(x, y), ZEMIN, (x, y))


if __name__ == "__main__":
    unittest.main()
