"""The application shell in the real client: one instance per user, the main window's fixed
title and sizes, window state kept across runs, how the process ends, and the fatal start."""

import json
import os
import signal
import unittest

from harness import OrtamTesti, bekle, surekli

KIMLIK = "com.tessaro.morvellan"
ANA_BOYUT = (1320, 840)
EN_AZ = (900, 600)


class TekOrnek(OrtamTesti):
    def test_ikinci_acilis_0_ile_biter_pencere_acmaz(self):
        ilk, ana = self.istemciyi_baslat()
        self.ortam.panel.istek_bekle("/")
        ikinci = self.ortam.istemci_baslat()
        self.assertEqual(ikinci.bitmesini_bekle(10), 0)
        self.assertTrue(ilk.calisiyor())
        surekli(lambda: self.ortam.ekran.istemci_pencereleri() == [ana.kimlik], 1.5,
                "ilk örneğin tek penceresi kalsın")
        self.assertEqual(ikinci.stdout() + ikinci.stderr(), "")

    def test_ikinci_acilis_argumanlari_yok_sayar(self):
        ilk, ana = self.istemciyi_baslat()
        self.ortam.panel.istek_bekle("/")
        once = len(self.ortam.panel.kayit())
        ikinci = self.ortam.istemci_baslat(
            argumanlar=[self.ortam.panel.adres("/notlar"), "/etc/hostname"])
        self.assertEqual(ikinci.bitmesini_bekle(10), 0)
        surekli(lambda: self.ortam.ekran.istemci_pencereleri() == [ana.kimlik], 1.5,
                "yeni pencere açılmasın")
        self.assertEqual(self.ortam.panel.istekler("/notlar", sonra=once), [])
        self.assertEqual(self.ortam.acilan_adresler(), [])

    def test_ikinci_acilis_simge_durumundaki_ana_pencereyi_geri_getirir(self):
        ilk, ana = self.istemciyi_baslat()
        self.ortam.ekran.simge_durumuna_kucult(ana.kimlik)
        bekle(lambda: ilk.pencere("main").simge_durumunda, 10, "ana pencere simge durumuna")
        ikinci = self.ortam.istemci_baslat()
        self.assertEqual(ikinci.bitmesini_bekle(10), 0)
        p = ilk.pencere_bekle("main", kosul=lambda p: p.haritali and not p.simge_durumunda, saniye=10)
        self.assertEqual(p.wm_durumu, "Normal")
        self.assertNotIn("_NET_WM_STATE_HIDDEN", p.net_durumu)
        bekle(lambda: self.ortam.ekran.odaktaki_pencere() == ana.kimlik, 10, "ana pencere öne gelsin")

    def test_ana_pencere_kapaliyken_ikinci_acilis_bir_sey_degistirmez(self):
        ilk, ana = self.istemciyi_baslat()
        self.ortam.tus("ctrl+n", pencere=ana)
        p1 = ilk.pencere_bekle("p-1")
        self.ortam.ekran.kapat(ana.kimlik)
        ilk.pencere_yok_bekle("main")
        # Closing the main window while another is open keeps the program running.
        self.assertTrue(ilk.calisiyor())
        once = ilk.pencere("p-1")
        ikinci = self.ortam.istemci_baslat()
        self.assertEqual(ikinci.bitmesini_bekle(10), 0)
        surekli(lambda: self.ortam.ekran.istemci_pencereleri() == [p1.kimlik]
                and ilk.pencere("p-1") == once, 1.5, "ekranda hiçbir şey değişmesin")

    def test_oturum_veri_yolu_yokken_ikinci_acilis_0_ile_biter(self):
        yok = {"DBUS_SESSION_BUS_ADDRESS": f"unix:path={self.ortam.gecici}/veri-yolu-yok"}
        ilk, ana = self.istemciyi_baslat(env_ek=yok)
        ikinci = self.ortam.istemci_baslat(env_ek=yok)
        self.assertEqual(ikinci.bitmesini_bekle(10), 0)
        self.assertTrue(ilk.calisiyor())
        surekli(lambda: self.ortam.ekran.istemci_pencereleri() == [ana.kimlik], 1.5,
                "yeni pencere açılmasın")


class AnaPencere(OrtamTesti):
    def test_baslik_ve_ic_boyut(self):
        istemci, ana = self.istemciyi_baslat()
        self.assertEqual(ana.baslik, "Morvellan")
        self.assertEqual(ana.boyut, ANA_BOYUT)
        self.assertEqual([p.rol for p in istemci.pencereler()], ["main"])
        self.assertFalse(ana.buyutulmus or ana.tam_ekran or ana.simge_durumunda)

    def test_en_az_boyutun_altina_kuculmez(self):
        istemci, ana = self.istemciyi_baslat()
        self.assertEqual(ana.en_az, EN_AZ)
        self.ortam.ekran.boyutlandir(ana.kimlik, 500, 400)
        bekle(lambda: istemci.pencere("main").boyut != ANA_BOYUT, 10, "boyut değişsin")
        self.assertEqual(istemci.pencere("main").boyut, EN_AZ)
        # Above the minimum the size the user asks for is taken as it is.
        self.ortam.ekran.boyutlandir(ana.kimlik, 1000, 700)
        bekle(lambda: istemci.pencere("main").boyut == (1000, 700), 10, "1000x700")


class Bitis(OrtamTesti):
    def _durum_dosyasi(self):
        return os.path.join(self.ortam.xdg_config, KIMLIK, "pencere-durumu.json")

    def test_son_pencere_kapaninca_0_ile_biter(self):
        istemci, ana = self.istemciyi_baslat()
        self.ortam.panel.istek_bekle("/")
        self.ortam.ekran.kapat(ana.kimlik)
        self.assertEqual(istemci.bitmesini_bekle(15), 0)
        self.assertTrue(os.path.exists(self._durum_dosyasi()))

    def test_normal_calismada_standart_akislara_bir_sey_yazilmaz(self):
        istemci, ana = self.istemciyi_baslat()
        self.ortam.panel.istek_bekle("/")
        self.ortam.panel.istek_bekle("/statik/panel.js")
        self.ortam.ekran.kapat(ana.kimlik)
        self.assertEqual(istemci.bitmesini_bekle(15), 0)
        self.assertEqual(istemci.stdout(), "")
        self.assertEqual(istemci.stderr(), "")

    def test_sigterm_durumu_kaydeder_ve_0_ile_biter(self):
        self.ortam.panel.yerlesim_bildirsin()
        istemci, ana = self.istemciyi_baslat()
        ilk = self.ortam.sayfa_boyutunu_bekle(ANA_BOYUT[0])
        self._tasi_ve_boyutlandir(istemci, ana, (140, 90), (1000, 700))
        # The signal overtakes X events: send it once the client itself has the new size.
        self.ortam.sayfa_boyutunu_bekle(1000, ilk["yukseklik"] - (ANA_BOYUT[1] - 700))
        istemci.sinyal(signal.SIGTERM)
        self.assertEqual(istemci.bitmesini_bekle(15), 0)
        self.assertEqual(istemci.stderr(), "")
        yeniden, p = self.istemciyi_baslat()
        self.assertEqual((p.cerceve_konumu, p.boyut), ((140, 90), (1000, 700)))

    def _tasi_ve_boyutlandir(self, istemci, pencere, konum, boyut):
        self.ortam.ekran.tasi(pencere.kimlik, *konum)
        self.ortam.ekran.boyutlandir(pencere.kimlik, *boyut)
        bekle(lambda: (istemci.pencere(pencere.rol).cerceve_konumu, istemci.pencere(pencere.rol).boyut)
              == (konum, boyut), 10, f"{pencere.rol} {konum} {boyut}")


class PencereDurumu(OrtamTesti):
    """What the user did to a window comes back with the window of the same label."""

    def _bir_calisma(self, rol, degistir):
        """One run: open `rol`, change it with `degistir`, close the program by closing its
        windows; returns what the window looked like before closing."""
        istemci, ana = self.istemciyi_baslat()
        p = ana
        if rol != "main":
            self.ortam.tus("ctrl+n", pencere=ana)
            p = istemci.pencere_bekle(rol)
        beklenen = degistir(istemci, p)
        for pencere in istemci.pencereler():
            self.ortam.ekran.kapat(pencere.kimlik)
        self.assertEqual(istemci.bitmesini_bekle(15), 0)
        return beklenen

    def _konum_boyut(self, konum, boyut):
        def degistir(istemci, p):
            self.ortam.ekran.tasi(p.kimlik, *konum)
            self.ortam.ekran.boyutlandir(p.kimlik, *boyut)
            return bekle(lambda: (lambda q: q if (q.cerceve_konumu, q.boyut) == (konum, boyut) else None)(
                istemci.pencere(p.rol)), 10, f"{p.rol} {konum} {boyut}")
        return degistir

    def _buyut(self, istemci, p):
        self.ortam.ekran.durum_degistir(p.kimlik, ekle=("maximized_vert", "maximized_horz"))
        return bekle(lambda: (lambda q: q if q.buyutulmus else None)(istemci.pencere(p.rol)), 10,
                     "büyütülsün")

    def test_ana_pencere_konum_ve_boyutu_geri_gelir(self):
        self._bir_calisma("main", self._konum_boyut((120, 70), (1000, 700)))
        istemci, ana = self.istemciyi_baslat()
        self.assertEqual((ana.cerceve_konumu, ana.boyut), ((120, 70), (1000, 700)))

    def test_buyutulmus_ana_pencere_buyutulmus_acilir(self):
        self._bir_calisma("main", self._buyut)
        istemci, ana = self.istemciyi_baslat()
        bekle(lambda: istemci.pencere("main").buyutulmus, 10, "büyütülmüş açılsın")

    def test_p1_durumu_sonraki_calismada_geri_gelir(self):
        self._bir_calisma("p-1", self._konum_boyut((200, 150), (1000, 650)))
        istemci, ana = self.istemciyi_baslat()
        # main was never resized: it keeps the default size.
        self.assertEqual(ana.boyut, ANA_BOYUT)
        self.ortam.tus("ctrl+n", pencere=ana)
        p1 = istemci.pencere_bekle("p-1")
        self.assertEqual((p1.cerceve_konumu, p1.boyut), ((200, 150), (1000, 650)))
        self.ortam.tus("ctrl+n", pencere=ana)
        p2 = istemci.pencere_bekle("p-2")
        self.assertEqual(p2.boyut, ANA_BOYUT)

    def test_bozuk_durum_dosyasi_varsayilan_boyutla_acar(self):
        yol = os.path.join(self.ortam.xdg_config, KIMLIK, "pencere-durumu.json")
        os.makedirs(os.path.dirname(yol), exist_ok=True)
        satirlar = [
            b"{ bozuk",
            b"\xff\xfe\x00",
            json.dumps({"main": {"genislik": -5, "yukseklik": 10 ** 12}}).encode(),
            json.dumps({"main": "metin"}).encode(),
            json.dumps([1, 2, 3]).encode(),
        ]
        for icerik in satirlar:
            with self.subTest(icerik=icerik):
                with open(yol, "wb") as f:
                    f.write(icerik)
                istemci, ana = self.istemciyi_baslat()
                self.assertEqual(ana.boyut, ANA_BOYUT)
                self.ortam.ekran.kapat(ana.kimlik)
                self.assertEqual(istemci.bitmesini_bekle(15), 0)
                self.assertEqual(istemci.stderr(), "")


class BaslatilamayanKabuk(OrtamTesti):
    def test_ekran_yoksa_rapor_yazar_ve_abort_ile_biter(self):
        istemci = self.ortam.istemci_baslat(env_eksik=("DISPLAY",))
        kod = istemci.bitmesini_bekle(15)
        self.assertEqual(kod, -signal.SIGABRT)
        hata = istemci.stderr()
        self.assertTrue(hata.startswith("Morvellan başlatılamadı: "), hata)
        self.assertGreater(len(hata.strip()), len("Morvellan başlatılamadı:"))
        self.assertEqual(istemci.stdout(), "")
        self.assertEqual(self.ortam.ekran.istemci_pencereleri(), [])


if __name__ == "__main__":
    unittest.main()
