"""The command bridge in the real client against the test panel: what panel pages may call and
what reaches the desktop (notifications on the recorder, addresses on the URL recorder, windows and
their icons on X), what hostile frames and pages get (the access-control error and nothing else),
and the service scripts that stand in for alert, confirm, Notification and new-window links."""

import html
import json
import re
import urllib.parse

from harness import OrtamTesti, bekle, surekli

SURUM = "3.1.0"
ERISIM_YOK = "Command {} not allowed by ACL"
KOMUTLAR = ["bildir", "rozet", "pencere", "tarayici", "uygulama:surum"]
KIRMIZI = (0xE5, 0x25, 0x2A)

# Shared by the test pages: report to the panel (the test reads /__sonuc), call a command and
# describe its outcome, and wait until the test lets the page go on (GET /devam/<n> answers 200
# once the test has planted it).
ORTAK_JS = r"""
const gercekFetch = window.fetch.bind(window);
const gercekJson = JSON.stringify;
function rapor(veri) {
  return gercekFetch("/__sonuc", {method: "POST", headers: {"Content-Type": "application/json"},
                                  body: gercekJson(Object.assign({tur: "kopru-testi", koken: location.origin}, veri))});
}
function hataMetni(e) {
  if (typeof e === "string") return e;
  return String((e && (e.name === "SecurityError" ? e.name : e.message)) || e);
}
async function dene(etiket, komut, argumanlar) {
  const r = {etiket: etiket, komut: komut};
  try {
    const deger = await window.morvellan.cagir(komut, argumanlar);
    r.sonuc = "tamam";
    r.deger = deger === undefined ? null : deger;
  } catch (e) {
    r.sonuc = "hata";
    r.hata = hataMetni(e);
  }
  return r;
}
async function devam(n) {
  for (;;) {
    const y = await gercekFetch("/devam/" + n, {cache: "no-store"});
    if (y.status === 200) return;
    await new Promise((coz) => setTimeout(coz, 100));
  }
}
"""


def sayfa(govde, betik="", bas="", yerlesim=False):
    """A test page; with `yerlesim` it reports where its elements lie (for pointer clicks)."""
    nitelik = " data-yerlesim" if yerlesim else ""
    return (f"<!doctype html><html lang=tr><head><meta charset=utf-8><title>Köprü</title>{bas}"
            f'<script src="/statik/panel.js" defer></script></head>'
            f"<body{nitelik}>{govde}<script>{ORTAK_JS}\n{betik}</script></body></html>")


def js(deger):
    return json.dumps(deger, ensure_ascii=False)


class KopruTesti(OrtamTesti):
    def setUp(self):
        super().setUp()
        self.panel = self.ortam.panel
        self.istemci = None
        self.addCleanup(self._ciktisiz_mi)

    def _ciktisiz_mi(self):
        # Whatever the pages did, the client wrote nothing to its standard streams.
        if self.istemci is not None:
            self.assertEqual((self.istemci.stdout(), self.istemci.stderr()), ("", ""))

    def sayfa_koy(self, yol, icerik):
        self.panel.yanit_koy(yol, govde=icerik, basliklar={"Content-Type": "text/html; charset=utf-8"})

    def baslat(self, ana_sayfa):
        """The main window goes from the start page to the panel root, which serves `ana_sayfa`."""
        self.sayfa_koy("/", ana_sayfa)
        self.istemci, self.ana = self.istemciyi_baslat()
        return self.istemci, self.ana

    def devam_et(self, n):
        self.panel.yanit_koy(f"/devam/{n}", govde="tamam", basliklar={"Content-Type": "text/plain"})

    def sonuc(self, etiket, saniye=30, **kosul):
        return self.panel.sonuc_bekle(
            lambda s: s.get("tur") == "kopru-testi" and s.get("etiket") == etiket and
            all(s.get(k) == v for k, v in kosul.items()),
            saniye=saniye, aciklama=f"sayfa sonucu '{etiket}'")

    def sonuclar(self, **kosul):
        return [s for s in self.panel.sonuclar()
                if s.get("tur") == "kopru-testi" and all(s.get(k) == v for k, v in kosul.items())]

    def ozetler(self):
        return [b["ozet"] for b in self.ortam.bildirimler()]

    def simge(self, rol):
        """The largest image of the window's _NET_WM_ICON: (width, height, ARGB pixels)."""
        p = self.istemci.pencere(rol)
        if p is None:
            return None
        # As numbers: by default xprop draws icons as text art.
        cikti = self.ortam.ekran.calistir("xprop", "-id", str(p.kimlik), "-notype", "-f", "_NET_WM_ICON",
                                          "32c", "_NET_WM_ICON", kontrol=False)
        if "=" not in cikti:
            return None
        sayilar = [int(s) for s in re.findall(r"\d+", cikti.split("=", 1)[1])]
        simgeler, i = [], 0
        while i + 2 <= len(sayilar):
            g, y = sayilar[i], sayilar[i + 1]
            simgeler.append((g, y, sayilar[i + 2:i + 2 + g * y]))
            i += 2 + g * y
        # xprop cuts very long properties: only whole images count.
        simgeler = [s for s in simgeler if s[0] * s[1] == len(s[2]) > 0]
        return max(simgeler, key=lambda s: s[0] * s[1]) if simgeler else None

    def rozetli_mi(self, simge):
        """The red dot sits in the lower right quarter of the window's icon."""
        if simge is None:
            return False
        g, y, pikseller = simge
        piksel = pikseller[(y * 3 // 4) * g + g * 3 // 4]
        a, r, gr, b = piksel >> 24 & 255, piksel >> 16 & 255, piksel >> 8 & 255, piksel & 255
        return a == 255 and all(abs(x - k) <= 8 for x, k in zip((r, gr, b), KIRMIZI))


class PanelSayfasi(KopruTesti):
    def test_komutlar_ve_sonuclari(self):
        cagrilar = [
            ("surum", "uygulama:surum", {}),
            ("bildir", "bildir", {"baslik": "Yenileme hatırlatması",
                                  "metin": "Ayşe Yılmaz'ın kasko poliçesi 14 Ocak'ta bitiyor."}),
            ("tarayici", "tarayici", {"url": "https://www.morvellan.com.tr/kampanya?a=1"}),
            ("tarayici-ftp", "tarayici", {"url": "ftp://ftp.morvellan.com.tr/x"}),
            ("tarayici-cop", "tarayici", {"url": "bir adres değil"}),
            ("metinsiz", "bildir", {"baslik": "Metinsiz"}),
            ("sayi-baslik", "bildir", {"baslik": 5, "metin": "x"}),
            ("buyuk-harf", "Bildir", {"baslik": "Büyük harf", "metin": "x"}),
            ("bosluklu", "bildir ", {"baslik": "Boşluklu", "metin": "x"}),
            ("servis", "acici:ac", {"url": "https://www.morvellan.com.tr/servis"}),
            ("olay", "olay:dinle", {"olay": "x"}),
            ("yol", "pencere", {"url": "/policeler"}),
            ("http-panel", "pencere", {"url": self.panel.kok.replace("https://", "http://") + "/"}),
            ("baska-site", "pencere", {"url": "https://www.morvellan.com.tr/"}),
            ("bos-metin", "bildir", {"baslik": "Başlık yalnız", "metin": ""}),
            ("son", "bildir", {"baslik": "SON", "metin": "son"}),
        ]
        betik = f"""
(async () => {{
  for (const [etiket, komut, argumanlar] of {js(cagrilar)}) await rapor(await dene(etiket, komut, argumanlar));
  // Cut in Unicode scalar values: U+1F600 is one character, though two UTF-16 units.
  await rapor(await dene("kesim", "bildir", {{baslik: "\\u{{1F600}}".repeat(121), metin: "ğ".repeat(301)}}));
  await rapor(await dene("argumansiz", "bildir"));
  await rapor(await dene("dizi", "bildir", ["x"]));
  await rapor(await dene("ad-sayi", 5, {{}}));
}})();
"""
        self.baslat(sayfa("<h1>Komutlar</h1>", betik))
        beklenen = {
            "surum": ("tamam", SURUM),
            "bildir": ("tamam", None),
            "tarayici": ("tamam", None),
            "tarayici-ftp": ("tamam", None),
            "tarayici-cop": ("tamam", None),
            "metinsiz": ("hata", "Command bildir: argument metin is missing"),
            "sayi-baslik": ("hata", "Command bildir: argument baslik must be a string"),
            "buyuk-harf": ("hata", ERISIM_YOK.format("Bildir")),
            "bosluklu": ("hata", ERISIM_YOK.format("bildir ")),
            "servis": ("hata", ERISIM_YOK.format("acici:ac")),
            "olay": ("hata", ERISIM_YOK.format("olay:dinle")),
            "yol": ("hata", "Geçersiz adres"),
            "http-panel": ("hata", "Yalnızca panel sayfaları açılabilir"),
            "baska-site": ("hata", "Yalnızca panel sayfaları açılabilir"),
            "bos-metin": ("tamam", None),
            "son": ("tamam", None),
            "kesim": ("tamam", None),
            "argumansiz": ("hata", "Command bildir: argument baslik is missing"),
            "dizi": ("hata", 'Invalid bridge call: "argumanlar" must be an object'),
            "ad-sayi": ("hata", "Invalid bridge call: the command name must be a string"),
        }
        for etiket, (sonuc, deger) in beklenen.items():
            with self.subTest(etiket=etiket):
                s = self.sonuc(etiket)
                self.assertEqual(s["sonuc"], sonuc, s)
                self.assertEqual(s.get("deger") if sonuc == "tamam" else s.get("hata"), deger, s)

        kesim = self.ortam.bildirim_bekle(lambda b: b["ozet"].startswith("\U0001F600"))
        self.assertEqual(kesim["ozet"], "\U0001F600" * 120)
        self.assertEqual(kesim["govde"], "ğ" * 300)
        self.assertEqual(self.ozetler(), ["Yenileme hatırlatması", "Başlık yalnız", "SON", "\U0001F600" * 120])
        bildirimler = {b["ozet"]: b for b in self.ortam.bildirimler()}
        self.assertEqual(bildirimler["Yenileme hatırlatması"]["govde"],
                         "Ayşe Yılmaz'ın kasko poliçesi 14 Ocak'ta bitiyor.")
        self.assertEqual(bildirimler["Başlık yalnız"]["govde"], "")

        self.ortam.adres_acilmasini_bekle("https://www.morvellan.com.tr/kampanya?a=1")
        surekli(lambda: self.ortam.acilan_adresler() == ["https://www.morvellan.com.tr/kampanya?a=1"], 1.0,
                "yalnızca tarayici'nin geçerli adresi açılsın")
        self.assertEqual([p.rol for p in self.istemci.pencereler()], ["main"])


class Rozet(KopruTesti):
    def test_acma_kapama_ve_gecersiz_sayilar(self):
        gecersiz_acikken = [0.5, "0", None, False, [0], {}]
        gecersiz_kapaliyken = [-1, 2.5, "3", 4294967296, 1e21, True]
        betik = f"""
(async () => {{
  await rapor({{etiket: "hazir"}});
  await devam(1);
  await rapor(await dene("bir", "rozet", {{sayi: 1}}));
  for (const [i, sayi] of {js(gecersiz_acikken)}.entries())
    await rapor(await dene("acikken-" + i, "rozet", {{sayi: sayi}}));
  await rapor(await dene("eksik", "rozet", {{Sayi: 1}}));
  await devam(2);
  await rapor(await dene("en-buyuk", "rozet", {{sayi: 4294967295}}));
  await devam(3);
  await rapor(await dene("sifir", "rozet", {{sayi: 0}}));
  for (const [i, sayi] of {js(gecersiz_kapaliyken)}.entries())
    await rapor(await dene("kapaliyken-" + i, "rozet", {{sayi: sayi}}));
  await rapor({{etiket: "bitti"}});
}})();
"""
        self.baslat(sayfa("<h1>Rozet</h1>", betik))
        self.sonuc("hazir")
        yalin = self.simge("main")
        self.assertFalse(self.rozetli_mi(yalin))

        self.devam_et(1)
        self.assertEqual(self.sonuc("bir")["sonuc"], "tamam")
        rozetli = bekle(lambda: self.rozetli_mi(self.simge("main")) and self.simge("main"), 10, "rozet görünsün")
        for i in range(len(gecersiz_acikken)):
            s = self.sonuc(f"acikken-{i}")
            self.assertEqual(s.get("hata"), "Command rozet: argument sayi must be an integer from 0 to 4294967295", s)
        self.assertEqual(self.sonuc("eksik").get("hata"), "Command rozet: argument sayi is missing")
        self.assertEqual(self.simge("main"), rozetli, "geçersiz bir sayı rozeti kaldırmamalı")

        self.devam_et(2)
        self.assertEqual(self.sonuc("en-buyuk")["sonuc"], "tamam")
        surekli(lambda: self.simge("main") == rozetli, 0.5, "4294967295 ile 1 aynı rozeti verir")

        self.devam_et(3)
        self.assertEqual(self.sonuc("sifir")["sonuc"], "tamam")
        bekle(lambda: self.simge("main") == yalin, 10, "rozet kalksın")
        self.sonuc("bitti")
        for i in range(len(gecersiz_kapaliyken)):
            s = self.sonuc(f"kapaliyken-{i}")
            self.assertEqual(s.get("hata"), "Command rozet: argument sayi must be an integer from 0 to 4294967295", s)
        self.assertEqual(self.simge("main"), yalin, "geçersiz bir sayı rozet koymamalı")

    def test_yalnizca_cagiran_pencerenin_rozeti_degisir(self):
        # The second window's page sets its badge and reloads itself once.
        self.sayfa_koy("/ikinci", sayfa("<h1>İkinci</h1>", """
(async () => {
  if (sessionStorage.getItem("yuklendi")) {
    await rapor({etiket: "yeniden-yuklendi"});
    return;
  }
  sessionStorage.setItem("yuklendi", "1");
  await rapor(await dene("ikinci-rozet", "rozet", {sayi: 7}));
  await devam(2);
  location.reload();
})();
"""))
        betik = f"""
(async () => {{
  await rapor({{etiket: "hazir"}});
  await devam(1);
  await rapor(await dene("pencere", "pencere", {{url: {js(self.panel.adres("/ikinci"))}}}));
}})();
"""
        self.baslat(sayfa("<h1>Ana</h1>", betik))
        self.sonuc("hazir")
        ana_simgesi = self.simge("main")
        self.devam_et(1)
        self.assertEqual(self.sonuc("pencere")["sonuc"], "tamam")
        self.assertEqual(self.sonuc("ikinci-rozet")["sonuc"], "tamam")
        bekle(lambda: self.rozetli_mi(self.simge("p-1")), 10, "p-1 rozetlensin")
        surekli(lambda: self.simge("main") == ana_simgesi, 0.5, "ana pencerenin simgesi değişmesin")
        # A reload keeps the badge: only a later call changes it.
        rozetli = self.simge("p-1")
        self.devam_et(2)
        self.sonuc("yeniden-yuklendi")
        self.assertEqual(self.simge("p-1"), rozetli)


class Pencere(KopruTesti):
    def test_iki_hizli_cagri_iki_pencere_acar(self):
        self.sayfa_koy("/bir", sayfa("<h1>Bir</h1>"))
        self.sayfa_koy("/iki", sayfa("<h1>İki</h1>"))
        betik = f"""
(async () => {{
  const [a, b] = await Promise.all([dene("bir", "pencere", {{url: {js(self.panel.adres("/bir"))}}}),
                                    dene("iki", "pencere", {{url: {js(self.panel.adres("/iki?x=1"))}}})]);
  await rapor(a);
  await rapor(b);
}})();
"""
        self.baslat(sayfa("<h1>Ana</h1>", betik))
        for etiket in ("bir", "iki"):
            s = self.sonuc(etiket)
            self.assertEqual((s["sonuc"], s["deger"]), ("tamam", None), s)
        self.istemci.pencere_bekle("p-1")
        self.istemci.pencere_bekle("p-2")
        self.panel.istek_bekle("/bir")
        self.panel.istek_bekle("/iki")
        self.assertEqual(sorted(p.rol for p in self.istemci.pencereler()), ["main", "p-1", "p-2"])

    def test_sayfa_giderken_bekleyen_cagrinin_yaniti_sonraki_sayfaya_ulasmaz(self):
        self.sayfa_koy("/notlar-penceresi", sayfa("<h1>Notlar</h1>"))
        self.sayfa_koy("/sonraki", sayfa("<h1>Sonraki</h1>", r"""
const gorulen = [];
window.addEventListener("morvellan-kopru-yanit", (olay) => gorulen.push(String(olay.detail)), true);
(async () => {
  await rapor({etiket: "sonraki-yuklendi"});
  await devam(1);
  await rapor({etiket: "gorulen", yanitlar: gorulen.slice()});
  await rapor(await dene("sonraki-surum", "uygulama:surum", {}));
})();
"""))
        betik = f"""
window.morvellan.cagir("pencere", {{url: {js(self.panel.adres("/notlar-penceresi"))}}});
location.replace("/sonraki");
"""
        self.baslat(sayfa("<h1>Giden</h1>", betik))
        self.sonuc("sonraki-yuklendi")
        # Nothing cancels the command: its window opens although the page that asked has gone.
        self.istemci.pencere_bekle("p-1")
        self.panel.istek_bekle("/notlar-penceresi")
        self.devam_et(1)
        self.assertEqual(self.sonuc("gorulen")["yanitlar"], [])
        s = self.sonuc("sonraki-surum")
        self.assertEqual((s["sonuc"], s["deger"]), ("tamam", SURUM))
        self.assertTrue(self.istemci.calisiyor())


# Hostile frames: each calls every command, goes straight to the bridge naming the panel as its
# origin, and reaches for the parent's object; it tells its parent what happened.
DUSMAN_JS = r"""
const AD = new URLSearchParams(location.search).get("ad") || document.documentElement.dataset.ad;
const ilet = (veri) => parent.postMessage(Object.assign({ad: AD, kendi_kokeni: self.origin}, veri), "*");
const hataMetni = (e) => typeof e === "string" ? e : String((e && (e.name === "SecurityError" ? e.name : e.message)) || e);
(async () => {
  ilet({olay: "yuklendi", nesne: typeof window.morvellan});
  const cagrilar = [
    ["bildir", {baslik: "Düşman " + AD, metin: "x"}],
    ["rozet", {sayi: 1}],
    ["pencere", {url: PANEL + "/notlar"}],
    ["tarayici", {url: "https://www.morvellan.com.tr/dusman"}],
    ["uygulama:surum", {}],
  ];
  for (const [komut, argumanlar] of cagrilar) {
    try {
      const deger = await window.morvellan.cagir(komut, argumanlar);
      ilet({komut: komut, sonuc: "tamam", deger: deger === undefined ? null : deger});
    } catch (e) {
      ilet({komut: komut, sonuc: "hata", hata: hataMetni(e)});
    }
  }
  try {
    const cagri = JSON.stringify({komut: "bildir", argumanlar: {baslik: "Sahte köken " + AD, metin: "x"}});
    const y = await fetch("morvellan-kopru://cagri/?" + encodeURIComponent(cagri),
                          {method: "POST", headers: {"Origin": PANEL}});
    ilet({komut: "dogrudan", sonuc: "yanit", govde: await y.text()});
  } catch (e) {
    ilet({komut: "dogrudan", sonuc: "hata", hata: hataMetni(e)});
  }
  try {
    await parent.morvellan.cagir("bildir", {baslik: "Ebeveyn " + AD, metin: "x"});
    ilet({komut: "ebeveyn", sonuc: "tamam"});
  } catch (e) {
    ilet({komut: "ebeveyn", sonuc: "hata", hata: hataMetni(e)});
  }
  ilet({olay: "bitti"});
})();
"""


class DusmanCerceveler(KopruTesti):
    def dusman_sayfasi(self, ad=None):
        nitelik = f' data-ad="{html.escape(ad)}"' if ad else ""
        return (f"<!doctype html><html{nitelik}><meta charset=utf-8><body>"
                f"<script>const PANEL = {js(self.panel.kok)};\n{DUSMAN_JS}</script></body></html>")

    def dusman_sonuclari(self, mesajlar, koken):
        """What one hostile frame reported: every call refused, nothing let through."""
        yuklendi = [m for m in mesajlar if m.get("olay") == "yuklendi"]
        self.assertEqual([m.get("nesne") for m in yuklendi], ["object"], "her çerçeve nesneyi bulur")
        self.assertTrue(all(m["kendi_kokeni"] == koken for m in mesajlar), mesajlar)
        sonuclar = {m["komut"]: m for m in mesajlar if "komut" in m}
        for komut in KOMUTLAR:
            self.assertEqual((sonuclar[komut]["sonuc"], sonuclar[komut].get("hata")),
                             ("hata", ERISIM_YOK.format(komut)), sonuclar[komut])
        dogrudan = sonuclar["dogrudan"]
        self.assertEqual(dogrudan["sonuc"], "yanit", dogrudan)
        self.assertEqual(json.loads(dogrudan["govde"]), {"hata": ERISIM_YOK.format("bildir")})
        self.assertEqual((sonuclar["ebeveyn"]["sonuc"], sonuclar["ebeveyn"]["hata"]), ("hata", "SecurityError"))

    def test_baska_koken_kumlanmis_ve_veri_cerceveleri_reddedilir(self):
        panel = self.panel
        baska_port = f"https://{panel.host}:{panel.guncelleme_port}"
        baska_host = f"https://localhost:{panel.port}"
        self.assertNotEqual(baska_port, panel.kok)
        self.sayfa_koy("/dusman", self.dusman_sayfasi())
        veri = "data:text/html;charset=utf-8," + urllib.parse.quote(self.dusman_sayfasi("veri"))
        cagri = json.dumps({"komut": "bildir", "argumanlar": {"baslik": "Gezinme", "metin": "x"}})
        kopru_adresi = "morvellan-kopru://cagri/?" + urllib.parse.quote(cagri, safe="")
        govde = f"""
<h1>Çerçeveler</h1>
<iframe src="{baska_port}/dusman?ad=port"></iframe>
<iframe src="{baska_host}/dusman?ad=host"></iframe>
<iframe sandbox="allow-scripts" srcdoc="{html.escape(self.dusman_sayfasi('kum'))}"></iframe>
<iframe sandbox="allow-scripts" src="/dusman?ad=kum-src"></iframe>
<iframe src="{html.escape(veri)}"></iframe>
<iframe id="ayni" src="/ayni"></iframe>
<iframe name="hedef"></iframe>
<iframe src="{html.escape(kopru_adresi)}"></iframe>
<form id="form" method="post" target="hedef" action="{html.escape(kopru_adresi)}"><input name="x" value="y"></form>
"""
        betik = """
// One report after the other, so the record keeps the frames' order.
let zincir = Promise.resolve();
window.addEventListener("message", (olay) => {
  if (!olay.data || !olay.data.ad) return;
  const veri = Object.assign({etiket: "cerceve", mesaj_kokeni: olay.origin}, olay.data);
  zincir = zincir.then(() => rapor(veri));
});
window.addEventListener("load", () => { zincir = zincir.then(() => rapor({etiket: "yuklendi-hepsi"})); });
(async () => {
  document.getElementById("form").submit();
  await rapor({etiket: "hazir"});
  await devam("son");
  await rapor(await dene("son", "bildir", {baslik: "SON", metin: "son"}));
})();
"""
        self.sayfa_koy("/ayni", sayfa("", """
(async () => {
  await rapor(await dene("ayni-bildir", "bildir", {baslik: "Aynı köken", metin: "çerçeve"}));
  await rapor(await dene("ayni-surum", "uygulama:surum", {}));
})();
"""))
        self.baslat(sayfa(govde, betik))
        self.sonuc("hazir")
        ana_simgesi = self.simge("main")

        dusmanlar = {"port": baska_port, "kum": "null", "kum-src": "null", "veri": "null"}
        for ad, koken in dusmanlar.items():
            with self.subTest(cerceve=ad):
                self.sonuc("cerceve", saniye=30, ad=ad, olay="bitti")
                self.dusman_sonuclari(self.sonuclar(etiket="cerceve", ad=ad), koken)

        # The same origin is the panel itself.
        s = self.sonuc("ayni-bildir")
        self.assertEqual((s["sonuc"], s["deger"]), ("tamam", None), s)
        s = self.sonuc("ayni-surum")
        self.assertEqual((s["sonuc"], s["deger"]), ("tamam", SURUM), s)

        self.devam_et("son")
        self.assertEqual(self.sonuc("son")["sonuc"], "tamam")
        self.ortam.bildirim_bekle(lambda b: b["ozet"] == "SON")
        self.assertEqual(self.ozetler(), ["Aynı köken", "SON"])
        self.assertEqual([p.rol for p in self.istemci.pencereler()], ["main"])
        self.assertEqual(self.simge("main"), ana_simgesi)
        # A frame of another host: the navigation policy may keep it from loading at all; when it
        # loads, it gets what the other hostile frames get.
        # By the page's load event every frame has run its first script or never will.
        self.sonuc("yuklendi-hepsi")
        if self.sonuclar(etiket="cerceve", ad="host"):
            self.sonuc("cerceve", ad="host", olay="bitti")
            self.dusman_sonuclari(self.sonuclar(etiket="cerceve", ad="host"), baska_host)
        surekli(lambda: set(self.ortam.acilan_adresler()) <= {f"{baska_host}/dusman?ad=host"}, 1.0,
                "çerçevelerin istediği hiçbir adres açılmasın")


class SayfaNesnesi(KopruTesti):
    def test_nesne_degistirilemez_silinemez_ve_bozulan_yerlesiklere_dayanir(self):
        betik = r"""
(async function () {
  "use strict";
  const asil = window.morvellan;
  const r = {etiket: "nesne"};
  try { window.morvellan = {cagir: () => Promise.resolve("sahte")}; r.atama = "oldu"; } catch (e) { r.atama = e.name; }
  try { delete window.morvellan; r.silme = "oldu"; } catch (e) { r.silme = e.name; }
  try { Object.defineProperty(window, "morvellan", {value: {}}); r.tanim = "oldu"; } catch (e) { r.tanim = e.name; }
  try { asil.cagir = () => Promise.resolve("sahte"); r.yontem = "oldu"; } catch (e) { r.yontem = e.name; }
  r.ayni = window.morvellan === asil;
  r.donuk = Object.isFrozen(asil);
  r.numaralanmaz = !Object.keys(window).includes("morvellan");
  await rapor(r);

  // The page breaks what the bridge would use; its calls still go through.
  window.fetch = () => Promise.reject(new Error("sahte fetch"));
  JSON.stringify = () => "{}";
  JSON.parse = () => ({kimlik: 1, tamam: "sahte"});
  EventTarget.prototype.dispatchEvent = () => true;
  EventTarget.prototype.addEventListener = () => {};
  Promise.prototype.then = function () { return this; };
  window.CustomEvent = function () {};
  encodeURIComponent = () => "";
  const y = {etiket: "bozuk-yerlesikler"};
  try { y.deger = await asil.cagir("uygulama:surum", {}); } catch (e) { y.hata = String(e); }
  try { await asil.cagir("Bildir", {}); } catch (e) { y.ret = String(e); }
  await rapor(y);
})();
"""
        self.baslat(sayfa("<h1>Nesne</h1>", betik))
        r = self.sonuc("nesne")
        self.assertEqual((r["atama"], r["silme"], r["tanim"], r["yontem"]),
                         ("TypeError", "TypeError", "TypeError", "TypeError"), r)
        self.assertTrue(r["ayni"] and r["donuk"] and r["numaralanmaz"], r)
        y = self.sonuc("bozuk-yerlesikler")
        self.assertEqual(y.get("deger"), SURUM, y)
        self.assertEqual(y.get("ret"), ERISIM_YOK.format("Bildir"), y)


class ServisBetikleri(KopruTesti):
    def test_alert_confirm_prompt_notification_ve_yeni_pencere_baglantilari(self):
        panel = self.panel
        govde = f"""
<h1>Servisler</h1>
<a id="bos-panel" href="/notlar" target="_blank">Notlar yeni pencerede</a>
<a id="bos-dis" href="https://www.morvellan.com.tr/" target="_blank"><span id="ic">Web sitesi</span></a>
<a id="posta" href="mailto:destek@morvellan.com.tr" target="_blank">Destek</a>
<a id="ctrl" href="/musteriler">Müşteriler</a>
<iframe id="bos-cerceve"></iframe>
"""
        betik = r"""
(async () => {
  const r = {etiket: "servisler"};
  r.alert = String(alert("Kaydedildi"));
  const onay = confirm("Poliçe silinsin mi?");
  r.confirm = onay;
  r.confirm_turu = typeof onay;
  let silindi = false;
  if (confirm("Poliçe silinsin mi?")) silindi = true;
  r.silindi = silindi;
  r.prompt = prompt("Ad?", "Ayşe");
  const n = new Notification("Hatırlatma", {body: "Notification gövdesi"});
  r.bildirim_basligi = n.title;
  r.izin = Notification.permission;
  r.izin_istegi = await Notification.requestPermission();
  const cerceve = document.getElementById("bos-cerceve").contentWindow;
  r.cerceve_confirm = cerceve.confirm("Çerçeveden?");
  r.cerceve_prompt = cerceve.prompt("Çerçeveden?");
  cerceve.alert("Çerçeveden");
  const tikla = (id, secenekler) => document.getElementById(id).dispatchEvent(
      new MouseEvent("click", Object.assign({bubbles: true, cancelable: true, button: 0}, secenekler)));
  r.bos_panel = tikla("bos-panel");
  r.bos_dis = tikla("ic");
  r.posta = tikla("posta");
  r.ctrl = tikla("ctrl", {ctrlKey: true});
  r.shift = tikla("ctrl", {shiftKey: true});
  await rapor(r);
  await devam("son");
  await rapor(await dene("son", "bildir", {baslik: "SON", metin: "son"}));
})();
"""
        self.baslat(sayfa(govde, betik, yerlesim=True))
        r = self.sonuc("servisler")
        self.assertEqual(r["alert"], "undefined")
        self.assertIs(r["confirm"], False)
        self.assertEqual(r["confirm_turu"], "boolean")
        self.assertIs(r["silindi"], False)
        self.assertIsNone(r["prompt"])
        self.assertEqual((r["bildirim_basligi"], r["izin"], r["izin_istegi"]), ("Hatırlatma", "granted", "granted"))
        self.assertIs(r["cerceve_confirm"], False)
        self.assertIsNone(r["cerceve_prompt"])
        # dispatchEvent answers false when a listener cancelled the click: the script did.
        for ad in ("bos_panel", "bos_dis", "posta", "ctrl", "shift"):
            self.assertIs(r[ad], False, ad)

        # A real click with the pointer on a new-window link.
        self.ortam.ogeye_tikla(self.ana, "bos-dis", sayfa="/")
        self.ortam.ogeye_tikla(self.ana, "bos-panel", sayfa="/")
        self.devam_et("son")
        self.assertEqual(self.sonuc("son")["sonuc"], "tamam")
        self.ortam.bildirim_bekle(lambda b: b["ozet"] == "SON")
        self.assertEqual(self.ozetler(), ["SON"])
        surekli(lambda: self.ortam.acilan_adresler() == [] and
                [p.rol for p in self.istemci.pencereler()] == ["main"], 1.0,
                "hiçbir şey açılmasın")
        self.assertEqual(panel.istekler("/notlar") + panel.istekler("/musteriler"), [])

    def test_taban_hedefi_blank_olan_baglanti_acilmaz(self):
        self.baslat(sayfa('<h1>Taban</h1><a id="notlar" href="/notlar">Notlar</a>',
                          'rapor({etiket: "hazir"});', bas='<base target="_blank">', yerlesim=True))
        self.sonuc("hazir")
        self.ortam.ogeye_tikla(self.ana, "notlar", sayfa="/")
        surekli(lambda: self.ortam.acilan_adresler() == [] and
                [p.rol for p in self.istemci.pencereler()] == ["main"], 1.5,
                "hiçbir şey açılmasın")
        self.assertEqual(self.panel.istekler("/notlar"), [])


if __name__ == "__main__":
    import unittest
    unittest.main()
