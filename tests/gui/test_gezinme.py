"""The navigation policy in the real client: what a panel window's own page may load, what goes to
the desktop instead (the URL-open recorder), and frames of other hosts, which load where they are.

The window opens on a test page planted at the panel root. The page reports, with a random
identity of its own, when it has loaded, every key pressed in it and when it is left, so a test
can tell that the window still shows the very document it showed before a cancelled navigation:
no error page, no reload, the same address."""

import os
import shutil
import signal
import socket
import threading
import unittest

from harness import OrtamTesti, bekle, istemci_yolu, surekli

# The page of the window. {..} are filled in per test; the frame is a page of another host.
SAYFA = """<!doctype html><html lang="tr"><head><meta charset="utf-8"><title>Gezinme</title>
<style>body {{ font: 16px sans-serif; }} a, button {{ display: block; margin: 10px 0; }}
iframe {{ border: 0; width: 420px; height: 120px; display: block; }}</style>
<script src="/statik/panel.js" defer></script></head>
<body data-yerlesim>
<h1 id="baslik">Müşteri kartı: Ayşe Yılmaz</h1>
<a id="diger-host" href="{diger_host}/disarida">Başka bir host</a>
<a id="yonlendirme" href="/yonlendir">Başka bir hosta yönlendiren adres</a>
<a id="diger-port" href="{panel_diger_port}/policeler">Poliçeler (başka port)</a>
<a id="eposta" href="mailto:ayse.yilmaz@example.com.tr?subject=Kasko%20yenileme">E-posta gönder</a>
<a id="telefon" href="tel:+905324112018">Ara</a>
<a id="sms" href="sms:+905324112018">SMS gönder</a>
<form id="http-form" method="post" action="{http_panel}/notlar">
  <input type="hidden" name="not" value="şifresiz gitmemesi gereken not">
  <button id="http-gonder" type="submit">Notu kaydet</button>
</form>
<iframe id="harita" src="{diger_host}/harita" title="Harita"></iframe>
<script>
var belge = String(Math.random()).slice(2);
function bildir(d) {{
  d.belge = belge;
  d.adres = location.href;
  d.metin = document.getElementById("baslik").textContent;
  navigator.sendBeacon("/__sonuc", JSON.stringify(d));
}}
bildir({{tur: "yuklendi"}});
addEventListener("keydown", function (e) {{ bildir({{tur: "tus", kod: e.code}}); }});
addEventListener("pagehide", function () {{ bildir({{tur: "ayrildi"}}); }});
</script>
</body></html>"""

# The embedded page of another host (a map, a payment form): on its first load it moves itself
# on to yet another address outside the panel, as such pages do; it reports every load, and has
# a link that asks to replace the whole window.
HARITA = """<!doctype html><html lang="tr"><head><meta charset="utf-8"><title>Harita</title>
<style>a {{ display: block; margin: 20px; font-size: 20px; }}</style>
<script src="/statik/panel.js" defer></script></head>
<body data-yerlesim>
<a id="ust-baglanti" target="_top" href="{ust_hedef}">Haritayı büyük aç</a>
<script>
navigator.sendBeacon("/__sonuc", JSON.stringify({{tur: "harita", adres: location.href}}));
if (location.search !== "?ikinci") location.replace("{ikinci}");
</script>
</body></html>"""


class DuzMetinDinleyici:
    """A plain TCP listener on loopback (IPv4 and IPv6) that records every connection made to it:
    the panel host under "http" points here, so anything sent in the clear would show."""

    def __init__(self):
        self.soket = socket.socket(socket.AF_INET6, socket.SOCK_STREAM)
        self.soket.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
        self.soket.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.soket.bind(("::", 0))
        self.soket.listen(8)
        self.port = self.soket.getsockname()[1]
        self.baglantilar = []
        self.kilit = threading.Lock()
        self.iplik = threading.Thread(target=self._dinle, daemon=True)
        self.iplik.start()

    def _dinle(self):
        while True:
            try:
                baglanti, _ = self.soket.accept()
            except OSError:
                return
            baglanti.settimeout(2)
            try:
                veri = baglanti.recv(65536)
            except OSError:
                veri = b""
            with self.kilit:
                self.baglantilar.append(veri)
            baglanti.close()

    def alinanlar(self):
        with self.kilit:
            return list(self.baglantilar)

    def kapat(self):
        self.soket.close()


class GezinmeTesti(OrtamTesti):
    def setUp(self):
        super().setUp()
        self.panel = self.ortam.panel
        self.dinleyici = DuzMetinDinleyici()
        self.addCleanup(self.dinleyici.kapat)
        self.diger_host = f"https://localhost:{self.panel.port}"
        self.panel_diger_port = f"https://{self.panel.host}:{self.panel.guncelleme_port}"
        self.http_panel = f"http://{self.panel.host}:{self.dinleyici.port}"
        self.panel.yanit_koy("/", govde=SAYFA.format(
            diger_host=self.diger_host, panel_diger_port=self.panel_diger_port,
            http_panel=self.http_panel))
        self.harita_ikinci = f"https://localhost:{self.panel.guncelleme_port}/harita?ikinci"
        self.panel.yanit_koy("/harita", govde=HARITA.format(
            ust_hedef=self.diger_host + "/disarida?ust", ikinci=self.harita_ikinci))
        self.panel.yerlesim_bildirsin()

    # -- the page ---------------------------------------------------------------------------

    def sayfa_raporlari(self, tur=None):
        return [s for s in self.panel.sonuclar() if isinstance(s, dict) and "belge" in s
                and (tur is None or s.get("tur") == tur)]

    def baslat(self):
        """Starts the client; returns it, its main window and the first load of the page."""
        istemci, ana = self.istemciyi_baslat()
        ilk = bekle(lambda: next(iter(self.sayfa_raporlari("yuklendi")), None), 30, "sayfa yüklensin")
        self.assertEqual(ilk["adres"], self.panel.kok + "/")
        # The page is laid out and its frame has loaded before anything is clicked.
        bekle(lambda: any(s["adres"] == self.panel.kok + "/" and "http-gonder" in s["ogeler"]
                          for s in self.panel.sonuclar(tur="yerlesim")), 30, "sayfanın yerleşimi")
        return istemci, ana, ilk

    def sayfa_yerinde(self, ana, ilk):
        """The window still shows the document of `ilk`: a key pressed now reaches that same
        document, at the same address and with the same text, and it was never left or loaded
        again."""
        once = len(self.sayfa_raporlari("tus"))
        # Keys go where the last click went, which may be a frame: click the page's heading first.
        self.ortam.ogeye_tikla(ana, "baslik", sayfa="/")
        self.ortam.tus("x", pencere=ana)
        tus = bekle(lambda: self.sayfa_raporlari("tus")[once:] or None, 20, "sayfa tuşu duysun")[0]
        self.assertEqual((tus["belge"], tus["adres"], tus["metin"]), (ilk["belge"], ilk["adres"], ilk["metin"]))
        self.assertEqual(self.sayfa_raporlari("ayrildi"), [])
        self.assertEqual([s["belge"] for s in self.sayfa_raporlari("yuklendi")], [ilk["belge"]])

    def bir_kez_acilir(self, adres):
        """`adres` reaches the URL-open recorder, and only it, exactly once."""
        self.ortam.adres_acilmasini_bekle(adres)
        surekli(lambda: self.ortam.acilan_adresler() == [adres], 1.5, f"yalnız {adres} bir kez açılsın")

    def istenmedi(self, yol, host):
        self.assertEqual([k["yol"] for k in self.panel.istekler(host=host)
                          if k["yol"].split("?", 1)[0] == yol], [])


class DisariGidenler(GezinmeTesti):
    def test_baska_hosta_baglanti_sisteme_verilir_pencere_yerinde_kalir(self):
        istemci, ana, ilk = self.baslat()
        self.ortam.ogeye_tikla(ana, "diger-host", sayfa="/")
        self.bir_kez_acilir(self.diger_host + "/disarida")
        self.sayfa_yerinde(ana, ilk)
        self.istenmedi("/disarida", f"localhost:{self.panel.port}")
        # The shell, too, still has the page: "open in the browser" hands over the page's address.
        self.ortam.tus("ctrl+shift+o", pencere=ana)
        bekle(lambda: len(self.ortam.acilan_adresler()) == 2, 20, "sayfanın adresi açılsın")
        self.assertEqual(self.ortam.acilan_adresler(), [self.diger_host + "/disarida", self.panel.kok + "/"])

    def test_baska_hosta_yonlendirme_son_adresi_bir_kez_acar(self):
        istemci, ana, ilk = self.baslat()
        self.ortam.ogeye_tikla(ana, "yonlendirme", sayfa="/")
        self.panel.istek_bekle("/yonlendir", host=f"{self.panel.host}:{self.panel.port}")
        self.bir_kez_acilir(self.diger_host + "/disarida")
        self.sayfa_yerinde(ana, ilk)
        self.istenmedi("/disarida", f"localhost:{self.panel.port}")

    def test_panel_hostuna_http_ile_form_gonderilmez_adres_sisteme_verilir(self):
        istemci, ana, ilk = self.baslat()
        self.ortam.ogeye_tikla(ana, "http-gonder", sayfa="/")
        self.bir_kez_acilir(self.http_panel + "/notlar")
        self.sayfa_yerinde(ana, ilk)
        # Not a byte went to the panel host in the clear, and nothing was posted anywhere.
        self.assertEqual(self.dinleyici.alinanlar(), [])
        self.assertEqual(self.panel.istekler("/notlar", yontem="POST"), [])

    def test_cerceveden_butun_pencereyi_isteyen_baglanti_sisteme_verilir(self):
        istemci, ana, ilk = self.baslat()
        harita = bekle(lambda: next((s for s in self.panel.sonuclar(tur="yerlesim")
                                     if s["adres"] == self.harita_ikinci), None), 30, "haritanın yerleşimi")
        sayfa = next(s for s in reversed(self.panel.sonuclar(tur="yerlesim"))
                     if s["adres"] == self.panel.kok + "/" and "harita" in s["ogeler"])
        # The link inside the frame: the frame's place in the page plus the link's in the frame.
        c_sol, c_ust, _, _ = sayfa["ogeler"]["harita"]
        sol, ust, g, y = harita["ogeler"]["ust-baglanti"]
        oran = sayfa.get("oran") or 1
        bilgi = self.ortam.ekran.pencere_bilgisi(ana.kimlik)
        web_ust = bilgi.yukseklik - sayfa["yukseklik"] * oran
        self.ortam.ekran.tikla(ana.kimlik, (c_sol + sol + g / 2) * oran, web_ust + (c_ust + ust + y / 2) * oran)
        self.bir_kez_acilir(self.diger_host + "/disarida?ust")
        self.sayfa_yerinde(ana, ilk)
        self.istenmedi("/disarida", f"localhost:{self.panel.port}")


class PanelIcindekiler(GezinmeTesti):
    def test_panel_hostunun_baska_portu_pencerede_yuklenir(self):
        istemci, ana, ilk = self.baslat()
        self.ortam.ogeye_tikla(ana, "diger-port", sayfa="/")
        istek = self.panel.istek_bekle("/policeler", host=f"{self.panel.host}:{self.panel.guncelleme_port}")
        self.assertEqual(istek["basliklar"].get("sec-fetch-dest"), "document")
        # The panel's own page has replaced the test page in the window.
        bekle(lambda: any(s["adres"] == self.panel_diger_port + "/policeler"
                          for s in self.panel.sonuclar(tur="yerlesim")), 30, "poliçeler yüklensin")
        bekle(lambda: self.sayfa_raporlari("ayrildi"), 10, "test sayfası bırakılsın")
        surekli(lambda: self.ortam.acilan_adresler() == [], 1.5, "sisteme bir şey verilmesin")

    def test_baska_hostun_cercevesi_yerinde_yuklenir_ve_kendi_icinde_gezinir(self):
        istemci, ana, ilk = self.baslat()
        # The frame of another host loaded, then moved itself on to a third address outside the
        # panel: both in the frame, neither handed to the desktop.
        diger = f"localhost:{self.panel.port}"
        ucuncu = f"localhost:{self.panel.guncelleme_port}"
        ilk_yukleme = self.panel.istek_bekle("/harita", host=diger)
        ikinci = self.panel.istek_bekle("/harita?ikinci", host=ucuncu)
        self.assertEqual(ilk_yukleme["basliklar"].get("sec-fetch-dest"), "iframe")
        self.assertEqual(ikinci["basliklar"].get("sec-fetch-dest"), "iframe")
        bekle(lambda: any(s.get("adres") == self.harita_ikinci for s in self.panel.sonuclar(tur="harita")),
              20, "çerçeve ikinci adresini göstersin")
        surekli(lambda: self.ortam.acilan_adresler() == [], 1.5, "sisteme bir şey verilmesin")
        self.sayfa_yerinde(ana, ilk)


class BaskaProgramlarinAdresleri(GezinmeTesti):
    def test_eposta_telefon_ve_sms_sisteme_verilir_sayfa_kalir(self):
        istemci, ana, ilk = self.baslat()
        beklenen = []
        for oge, adres in (("eposta", "mailto:ayse.yilmaz@example.com.tr?subject=Kasko%20yenileme"),
                           ("telefon", "tel:+905324112018"),
                           ("sms", "sms:+905324112018")):
            with self.subTest(oge=oge):
                self.ortam.ogeye_tikla(ana, oge, sayfa="/")
                beklenen.append(adres)
                bekle(lambda: self.ortam.acilan_adresler() == beklenen, 20, f"{adres} açılsın")
                surekli(lambda: self.ortam.acilan_adresler() == beklenen, 1.5, f"{adres} bir kez açılsın")
                self.sayfa_yerinde(ana, ilk)


class SayfaBekcisiYok(OrtamTesti):
    def test_bekcisiz_kurulum_baslamaz(self):
        # The executable alone, without the module folder beside it.
        kok = os.path.join(self.ortam.gecici, "eksik")
        os.makedirs(os.path.join(kok, "bin"))
        yol = os.path.join(kok, "bin", "morvellan")
        if not os.access(istemci_yolu(), os.X_OK):
            raise unittest.SkipTest(f"istemci yok: {istemci_yolu()}")
        shutil.copy(istemci_yolu(), yol)
        istemci = self.ortam.istemci_baslat(yol=yol)
        self.assertEqual(istemci.bitmesini_bekle(20), -signal.SIGABRT)
        self.assertTrue(istemci.stderr().startswith("Morvellan başlatılamadı: sayfa bekçisi bulunamadı: "),
                        istemci.stderr())
        self.assertEqual(self.ortam.ekran.istemci_pencereleri(), [])
        self.assertEqual(self.ortam.acilan_adresler(), [])


if __name__ == "__main__":
    unittest.main()
