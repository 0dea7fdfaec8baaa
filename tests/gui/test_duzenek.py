"""The harness itself: every GUI test's "nothing was opened", "no notification", "offline" and
"the page was requested" rests on these recorders and switches really seeing what happens.
A stand-in GTK program plays the client here."""

import json
import os
import signal
import subprocess
import tempfile
import unittest

from harness import Ortam, OrtamTesti, bekle, test_kaydi

BURASI = os.path.dirname(os.path.abspath(__file__))
ORNEK = os.path.join(BURASI, "ornek_uygulama.py")
PYTHON = "/usr/bin/python3"

AG_IZLEYICI = ("import gi; gi.require_version('Gio', '2.0'); from gi.repository import Gio;"
               "print(Gio.NetworkMonitor.get_default().get_network_available())")


class PanelSunucusu(OrtamTesti):
    def test_bolumler_turkce_ve_arama_alani_isaretli(self):
        panel = self.ortam.panel
        satirlar = [
            ("/", "Yaklaşan yenilemeler"),
            ("/musteriler", "data-search"),
            ("/musteriler/yeni", "Yeni müşteri"),
            ("/policeler", "Poliçeler"),
            ("/policeler?durum=yaklasan", "Yaklaşan yenilemeler"),
            ("/policeler/yeni", "Yeni poliçe"),
            ("/notlar", "Notlar"),
            ("/ayarlar", "Ayarlar"),
        ]
        for yol, beklenen in satirlar:
            with self.subTest(yol=yol):
                r = panel.curl(yol, "-w", "\n%{http_code}")
                govde, _, kod = r.stdout.decode("utf-8").rpartition("\n")
                self.assertEqual(kod, "200", r.stderr)
                self.assertIn(beklenen, govde)
        kayit = panel.kayit()
        self.assertEqual([k["yol"] for k in kayit], [y for y, _ in satirlar])
        self.assertTrue(all(k["host"] == f"{panel.host}:{panel.port}" for k in kayit))

    def test_yaklasan_suzgeci_yalniz_yaklasanlari_gosterir(self):
        tum = self.ortam.panel.curl("/policeler").stdout.decode()
        yaklasan = self.ortam.panel.curl("/policeler?durum=yaklasan").stdout.decode()
        self.assertIn('class="aktif"', tum)
        self.assertNotIn('class="aktif"', yaklasan)
        self.assertIn('class="yaklasan"', yaklasan)

    def test_konan_yanit_sayisi_kadar_verilir(self):
        panel = self.ortam.panel
        panel.yanit_koy("/guncelleme.json", govde='{"version": "9.9.9"}', kez=1,
                        basliklar={"Content-Type": "application/json"})
        adres = panel.guncelleme_adresi
        argv = ["curl", "-sS", "--cacert", panel.sertifika, "-w", "\n%{http_code}", adres]
        ilk = subprocess.run(argv, capture_output=True, text=True, timeout=60)
        ikinci = subprocess.run(argv, capture_output=True, text=True, timeout=60)
        self.assertEqual(ilk.stdout, '{"version": "9.9.9"}\n200')
        # Without a planted manifest the update server says "no update".
        self.assertEqual(ikinci.stdout, "\n204")

    def test_guncelleme_klasorundeki_dosya_kendi_yolunda(self):
        panel = self.ortam.panel
        panel.dosya_koy("paketler/morvellan-3.2.0.tar.gz", b"\x1f\x8b paket")
        r = subprocess.run(["curl", "-sS", "--cacert", panel.sertifika,
                            f"https://localhost:{panel.guncelleme_port}/paketler/morvellan-3.2.0.tar.gz"],
                           capture_output=True, timeout=60)
        self.assertEqual(r.stdout, b"\x1f\x8b paket")

    def test_yarim_indirme_gercekten_kesilir(self):
        r = self.ortam.panel.curl("/indir/yarim.pdf?boyut=262144&kes=16384", "-o", "/dev/null",
                                  "-w", "%{size_download}")
        self.assertNotEqual(r.returncode, 0)
        self.assertEqual(r.stdout, b"16384")

    def test_ek_olarak_gelen_dosyanin_adi_utf8(self):
        r = self.ortam.panel.curl("/indir/police?ek=poli%C3%A7e%20%C3%B6zeti.pdf", "-D", "-",
                                  "-o", "/dev/null")
        self.assertIn("filename*=UTF-8''poli%C3%A7e%20%C3%B6zeti.pdf", r.stdout.decode())

    def test_yonlendirme_baska_hosta(self):
        r = self.ortam.panel.curl("/yonlendir", "-D", "-", "-o", "/dev/null")
        self.assertIn(f"Location: https://localhost:{self.ortam.panel.port}/disarida",
                      r.stdout.decode())


class Kaydediciler(OrtamTesti):
    def test_varsayilan_isleyici_her_semayi_kaydeder(self):
        adresler = ["https://www.morvellan.com.tr/", "http://panel.localhost:47443/x?y=1",
                    "mailto:destek@morvellan.com.tr", "tel:+905324112018", "sms:+905324112018"]
        env = self.ortam.istemci_env()
        for adres in adresler:
            r = subprocess.run(["gio", "open", adres], env=env, capture_output=True, text=True,
                               timeout=60)
            self.assertEqual(r.returncode, 0, r.stderr)
        bekle(lambda: len(self.ortam.acilan_adresler()) == len(adresler), 20, "beş adres")
        self.assertCountEqual(self.ortam.acilan_adresler(), adresler)

    def test_gnotification_kaydedilir(self):
        s = self.ortam.istemci_baslat(argumanlar=[ORNEK, "bildirim", "İndirme tamamlandı",
                                                  "rapor.pdf İndirilenler klasörüne kaydedildi."],
                                      yol=PYTHON)
        b = self.ortam.bildirim_bekle(lambda b: b["ozet"] == "İndirme tamamlandı")
        self.assertEqual(b["govde"], "rapor.pdf İndirilenler klasörüne kaydedildi.")
        self.assertEqual(s.bitmesini_bekle(20), 0)

    def test_indirilenler_klasoru_xdg_ile_bildirilir(self):
        betik = ("import gi; gi.require_version('GLib', '2.0'); from gi.repository import GLib;"
                 "print(GLib.get_user_special_dir(GLib.UserDirectory.DIRECTORY_DOWNLOAD))")
        r = subprocess.run([PYTHON, "-c", betik], env=self.ortam.istemci_env(), capture_output=True,
                           text=True, timeout=60)
        self.assertEqual(r.stdout.strip(), self.ortam.indirilenler)

    def test_ortam_makinenin_ayarlarini_tasimaz(self):
        env = self.ortam.istemci_env()
        self.assertNotEqual(env["DBUS_SESSION_BUS_ADDRESS"], os.environ.get("DBUS_SESSION_BUS_ADDRESS"))
        self.assertTrue(env["HOME"].startswith(self.ortam.gecici))
        self.assertIn("/usr/share", env["XDG_DATA_DIRS"].split(":"))
        for ad in ("GTK_THEME", "XDG_CURRENT_DESKTOP", "http_proxy", "https_proxy", "WAYLAND_DISPLAY"):
            self.assertNotIn(ad, env)
        # Nothing is activated on the private bus: no portal, no notification daemon of the machine.
        r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                            "/org/freedesktop/DBus", "org.freedesktop.DBus.ListActivatableNames"],
                           env=env, capture_output=True, text=True, timeout=60)
        self.assertNotIn("portal", r.stdout)
        self.assertNotIn("org.gtk.Notifications", r.stdout)


class Ag(OrtamTesti):
    def _izle(self):
        r = subprocess.run([PYTHON, "-c", AG_IZLEYICI], env=self.ortam.istemci_env(),
                           capture_output=True, text=True, timeout=60)
        return r.stdout.strip()

    def test_varsayilan_yol_cevrimici_durumunu_belirler(self):
        if self.ortam.ag is None:
            self.skipTest("ağ alanı kurulamadı")
        self.assertEqual(self._izle(), "True")
        self.ortam.cevrimici(False)
        self.assertEqual(self._izle(), "False")
        # Offline or not, the panel on loopback answers.
        self.assertEqual(self.ortam.panel.curl("/", "-o", "/dev/null", "-w", "%{http_code}").stdout, b"200")
        self.ortam.cevrimici(True)
        self.assertEqual(self._izle(), "True")


class CevrimdisiBaslangic(OrtamTesti):
    cevrimici = False

    def test_cevrimdisi_baslar(self):
        r = subprocess.run([PYTHON, "-c", AG_IZLEYICI], env=self.ortam.istemci_env(),
                           capture_output=True, text=True, timeout=60)
        self.assertEqual(r.stdout.strip(), "False")


class Pencereler(OrtamTesti):
    erisilebilirlik = True

    def _baslat(self, rol="deneme"):
        s = self.ortam.istemci_baslat(argumanlar=[ORNEK, "pencere", rol], yol=PYTHON)
        return s, s.pencere_bekle(rol)

    def test_pencere_bilgisi(self):
        s, p = self._baslat("p-7")
        self.assertEqual(p.baslik, "Örnek")
        self.assertEqual(p.boyut, (640, 480))
        self.assertEqual(p.en_az, (300, 200))
        self.assertEqual(p.pid, s.pid)
        self.assertEqual(self.ortam.ekran.pencere_simgesi(p.kimlik), [(16, 16, [0xFFFF0000] * 256)])

    def test_simge_durumu_ve_kapatma(self):
        s, p = self._baslat()
        self.ortam.ekran.simge_durumuna_kucult(p.kimlik)
        bekle(lambda: s.pencere("deneme").simge_durumunda, 10, "simge durumu")
        self.assertFalse(s.pencere("deneme").haritali)
        self.ortam.ekran.kapat(p.kimlik)
        self.assertEqual(s.bitmesini_bekle(10), 0)

    def test_klavye_duzeni_tuslari_degistirir(self):
        s, p = self._baslat()
        for duzen, beklenen in (("us", "I"), ("tr", "İ")):
            with self.subTest(duzen=duzen):
                self.ortam.klavye_duzeni(duzen)
                self.ortam.tus("ctrl+a", "BackSpace", "shift+i", "Return", pencere=p)
                bekle(lambda: f"metin:{beklenen}" in s.stdout().splitlines(), 10, f"{duzen} düzeni")

    def test_erisilebilirlik_ile_dugmeye_basilir(self):
        s, _ = self._baslat()
        self.ortam.erisilebilir_eylem(s, rol="push button", ad="Tamam")
        bekle(lambda: "tiklandi" in s.stdout().splitlines(), 10, "tıklama")

    def test_ekran_goruntusu(self):
        self._baslat()
        yol = self.ortam.ekran_goruntusu("duzenek")
        with open(yol, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")


class IstemciyeTiklama(OrtamTesti):
    """Pointer clicks on page elements land where the page says they are (the web view sits
    below the menu bar, so an offset error would hit the wrong element or nothing)."""

    def test_sayfadaki_ogeye_isaretciyle_tiklanir(self):
        self.ortam.panel.yerlesim_bildirsin()
        istemci, ana = self.istemciyi_baslat()
        self.ortam.panel.istek_bekle("/")
        for sayfa, oge, hedef in (("/", "menu-musteriler", "/musteriler"),
                                  ("/musteriler", "menu-notlar", "/notlar"),
                                  ("/notlar", "menu-yaklasan", "/policeler?durum=yaklasan")):
            with self.subTest(oge=oge):
                once = len(self.ortam.panel.kayit())
                self.ortam.ogeye_tikla(ana, oge, sayfa=sayfa)
                self.assertEqual(self.ortam.panel.istek_bekle(hedef, sonra=once)["yol"], hedef)


class Kapatma(unittest.TestCase):
    def test_kapatinca_hicbir_surec_ve_ag_alani_kalmaz(self):
        ag_once = os.readlink("/proc/self/ns/net")
        ortam = Ortam("kapatma", erisilebilirlik=True)
        try:
            s = ortam.istemci_baslat(argumanlar=[ORNEK, "pencere", "deneme"], yol=PYTHON)
            s.pencere_bekle("deneme")
            pidler = [x.pid for x in ortam.surecler.surecler]
            gecici = ortam.gecici
        finally:
            self.assertEqual(ortam.kapat(), [])
        for pid in pidler:
            with self.subTest(pid=pid):
                self.assertFalse(os.path.exists(f"/proc/{pid}"), f"{pid} hâlâ var")
        self.assertEqual(os.readlink("/proc/self/ns/net"), ag_once)
        self.assertFalse(os.path.exists(gecici))

    def test_kurulum_yarida_kalsa_da_temizlenir(self):
        # A panel that can't start (its port is taken inside the namespace) fails set-up; what
        # was started before must still be stopped.
        kayit = test_kaydi()
        onceki = set(os.listdir("/proc"))
        eski_kayit = os.environ.get("MORVELLAN_KAYIT")
        bozuk = json.loads(json.dumps({k: v for k, v in kayit.items() if not k.startswith("_")}))
        bozuk["testCertificate"] = "/var/empty/morvellan-yok.crt"
        klasor = tempfile.mkdtemp(prefix="morvellan-duzenek-")
        yol = os.path.join(klasor, "test.json")
        with open(yol, "w", encoding="utf-8") as f:
            json.dump(bozuk, f)
        os.environ["MORVELLAN_KAYIT"] = yol
        try:
            with self.assertRaises(RuntimeError):
                Ortam("yarida")
        finally:
            os.unlink(yol)
            os.rmdir(klasor)
            if eski_kayit is None:
                os.environ.pop("MORVELLAN_KAYIT", None)
            else:
                os.environ["MORVELLAN_KAYIT"] = eski_kayit
        kalan = [p for p in set(os.listdir("/proc")) - onceki
                 if p.isdigit() and int(p) != os.getpid() and _cocugum(int(p))]
        self.assertEqual(kalan, [])


class KesilenCalisma(unittest.TestCase):
    """A run stopped from outside (Ctrl+C, SIGTERM from a time-out) still stops what it started."""

    BETIK = ("import json, sys, threading; from harness import Ortam; o = Ortam('kesilen');"
             "print(json.dumps([s.pid for s in o.surecler.surecler]), flush=True);"
             "threading.Event().wait()")

    def _kes(self, sinyal):
        env = dict(os.environ, PYTHONPATH=os.path.dirname(BURASI))
        s = subprocess.Popen([PYTHON, "-c", self.BETIK], env=env, stdout=subprocess.PIPE, text=True)
        try:
            pidler = json.loads(s.stdout.readline())
            self.assertTrue(pidler)
            s.send_signal(sinyal)
            s.wait(60)
        finally:
            if s.poll() is None:
                s.kill()
                s.wait()
        bekle(lambda: not any(os.path.exists(f"/proc/{p}") for p in pidler), 10, "süreçler bitsin")

    def test_sigterm(self):
        self._kes(signal.SIGTERM)

    def test_ctrl_c(self):
        self._kes(signal.SIGINT)


def _cocugum(pid):
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            return int(f.read().rsplit(b")", 1)[1].split()[1]) == os.getpid()
    except OSError:
        return False


if __name__ == "__main__":
    unittest.main()
