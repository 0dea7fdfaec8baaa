#include "platform/uygulama.hpp"

#include <glib-unix.h>
#include <unistd.h>

#include <csignal>

#include "platform/olumcul.hpp"
#include "platform/ui_is_parcacigi.hpp"
#include "platform/uygulama_ici.hpp"
#include "platform/web_uzantisi.hpp"

namespace morvellan::platform {

// ---- Uygulama: the handle -------------------------------------------------------------------

Sonuc<Pencere> Uygulama::pencere_olustur(PencereAyarlari ayarlar) const {
  auto ic = ic_;
  return ui_da_calistir([ic, a = std::move(ayarlar)]() mutable { return pencere_kur(ic, std::move(a)); });
}

std::optional<Pencere> Uygulama::pencere_bul(std::string_view etiket) const {
  auto it = ic_->pencereler.find(etiket);
  if (it == ic_->pencereler.end()) return std::nullopt;
  return Pencere(it->second);
}

std::optional<Pencere> Uygulama::pencere_bul(WebKitWebView* gorunum) const {
  for (auto& [etiket, p] : ic_->pencereler)
    if (p->gorunum == gorunum) return Pencere(p);
  return std::nullopt;
}

std::vector<Pencere> Uygulama::pencereler() const {
  std::vector<Pencere> hepsi;
  for (auto& [etiket, p] : ic_->pencereler) hepsi.emplace_back(p);
  return hepsi;
}

void Uygulama::yerlesimi_kaydet() const {
  if (!ic_->yerlesim) return;
  for (auto& [etiket, p] : ic_->pencereler) pencere_durumunu_kaydet(*ic_, *p);
  ic_->yerlesim->kaydet();
}

GtkApplication* Uygulama::gtk() const { return ic_->gtk; }
WebKitWebContext* Uygulama::web_baglami() const { return ic_->baglam.get(); }
const KabukAyarlari& Uygulama::ayarlar() const { return ic_->ayarlar; }

std::any& Uygulama::durum_kaydi(std::type_index tur) const {
  auto it = ic_->durumlar.find(tur);
  if (it == ic_->durumlar.end()) olumcul_cikis("Yönetilen durum kayıtlı değil");
  return it->second;
}

// ---- Kabuk: building and running ------------------------------------------------------------

namespace {

Nesne<WebKitWebContext> web_baglami_kur(const KabukAyarlari& ayarlar) {
  GMetin veri(g_build_filename(g_get_user_data_dir(), ayarlar.kimlik.c_str(), nullptr));
  GMetin onbellek(g_build_filename(g_get_user_cache_dir(), ayarlar.kimlik.c_str(), nullptr));
  auto veri_yoneticisi = Nesne<WebKitWebsiteDataManager>::sahiplen(
      webkit_website_data_manager_new("base-data-directory", veri.get(), "base-cache-directory",
                                      onbellek.get(), nullptr));
  // Cookies only persist when told where: users stay signed in to the panel across starts.
  GMetin cerezler(g_build_filename(veri.get(), "cerezler.sqlite", nullptr));
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(veri_yoneticisi.get()), cerezler.get(),
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  auto baglam = Nesne<WebKitWebContext>::sahiplen(
      webkit_web_context_new_with_website_data_manager(veri_yoneticisi.get()));
  // Only the page guard in the web processes tells a window's page from the frames in it.
  if (auto bekci = web_uzantilarini_bagla(baglam.get()); !bekci)
    olumcul_cikis("Morvellan başlatılamadı: " + bekci.error().mesaj);

  if (!ayarlar.test_sertifikasi.empty()) {
    GError* hata = nullptr;
    auto sertifika = Nesne<GTlsCertificate>::sahiplen(
        g_tls_certificate_new_from_pem(ayarlar.test_sertifikasi.c_str(), -1, &hata));
    if (!sertifika) olumcul_cikis("Test sertifikası okunamadı: " + gerror_hatasi(hata).mesaj);
    for (const auto& host : ayarlar.guvenilen_hostlar)
      webkit_web_context_allow_tls_certificate_for_host(baglam.get(), sertifika.get(), host.c_str());
  }
  return baglam;
}

// Whether the web engine can draw on a GPU: a DRM render node this user may open.
bool gpu_var_mi() {
  static const bool var = [] {
    GDir* klasor = g_dir_open("/dev/dri", 0, nullptr);
    if (!klasor) return false;
    bool bulundu = false;
    while (const char* ad = g_dir_read_name(klasor)) {
      GMetin yol(g_build_filename("/dev/dri", ad, nullptr));
      if (g_str_has_prefix(ad, "renderD") && access(yol.get(), R_OK | W_OK) == 0) bulundu = true;
    }
    g_dir_close(klasor);
    return bulundu;
  }();
  return var;
}

int komut_satiri(GApplication*, GApplicationCommandLine* satir, gpointer veri) {
  auto ic = static_cast<UygulamaIci*>(veri)->shared_from_this();
  if (!ic->kuruldu) {
    // The first command line is this process's own launch: run the set-up step once.
    ic->kuruldu = true;
    ic->baglam = web_baglami_kur(ic->ayarlar);
    for (auto& kurucu : ic->baglam_kuruculari) kurucu(Uygulama(ic), ic->baglam.get());
    if (ic->kurulum) {
      auto sonuc = ic->kurulum(Uygulama(ic));
      if (!sonuc) olumcul_cikis("Failed to setup app: " + sonuc.error().mesaj);
    }
    return 0;
  }
  // A later launch handed over by the instance guard.
  std::vector<std::string> argumanlar;
  int sayi = 0;
  gchar** argv = g_application_command_line_get_arguments(satir, &sayi);
  for (int i = 0; i < sayi; ++i) argumanlar.emplace_back(argv[i]);
  g_strfreev(argv);
  const gchar* klasor = g_application_command_line_get_cwd(satir);
  if (ic->ikinci_acilis) ic->ikinci_acilis(Uygulama(ic), std::move(argumanlar), klasor ? klasor : "");
  return 0;
}

gboolean sinyalde_bitir(gpointer veri) {
  // SIGTERM/SIGINT (log-out, kill) end the program like closing the last window: windows are
  // closed so their state is recorded, then the loop ends and the store is written.
  auto* ic = static_cast<UygulamaIci*>(veri);
  g_application_quit(G_APPLICATION(ic->gtk));
  return G_SOURCE_CONTINUE;
}

}  // namespace

Kabuk::Kabuk(KabukAyarlari ayarlar) : ic_(std::make_shared<UygulamaIci>()) {
  ic_->ayarlar = std::move(ayarlar);
  // Without a GPU the engine composites through software GL: on such machines each window's
  // first paint comes about 0.5 s later and takes about 85 MB more, for effects a panel page
  // doesn't need. With a GPU the engine's own default stays.
  if (!gpu_var_mi())
    ic_->pencere_kuruculari.push_back([](Uygulama, Pencere pencere) {
      webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(pencere.web_gorunumu()),
                                                       WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    });
}

void Kabuk::ikinci_acilis_isleyicisi(
    std::function<void(Uygulama, std::vector<std::string>, std::string)> f) {
  ic_->ikinci_acilis = std::move(f);
}
void Kabuk::durum_ekle(std::type_index tur, std::any durum) { ic_->durumlar[tur] = std::move(durum); }
void Kabuk::baglam_kurucu_ekle(BaglamKurucu f) { ic_->baglam_kuruculari.push_back(std::move(f)); }
void Kabuk::pencere_kurucu_ekle(PencereKurucu f) { ic_->pencere_kuruculari.push_back(std::move(f)); }
void Kabuk::kurulum(std::function<Sonuc<>(Uygulama)> f) { ic_->kurulum = std::move(f); }

Sonuc<int> Kabuk::calistir() {
  ui_is_parcacigini_belirle();
  g_set_prgname(ic_->ayarlar.kimlik.c_str());
  g_set_application_name(ic_->ayarlar.urun_adi.c_str());

  // GtkApplication's own start-up would end the process with a message of its own when the
  // display can't be opened; check first so the failure is reported as ours.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* ekran = g_getenv("DISPLAY");
    return hata(std::string("ekran açılamadı (DISPLAY=") + (ekran ? ekran : "") + ")");
  }

  ic_->gtk = gtk_application_new(ic_->ayarlar.kimlik.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  if (!ic_->gtk) return hata("uygulama kimliği geçersiz: " + ic_->ayarlar.kimlik);
  auto* uygulama = G_APPLICATION(ic_->gtk);
  g_signal_connect(uygulama, "command-line", G_CALLBACK(komut_satiri), ic_.get());

  // Instance guard first: a later launch hands its command line over and ends before any
  // other part of the shell starts.
  GError* hata_ = nullptr;
  if (!g_application_register(uygulama, nullptr, &hata_)) return std::unexpected(gerror_hatasi(hata_));
  if (g_application_get_is_remote(uygulama)) {
    int argc = 1;
    char ad[] = "morvellan";
    char* argv[] = {ad, nullptr};
    g_application_run(uygulama, argc, argv);
    return 0;
  }
  // Without a session bus every launch believes it is the first; the per-user lock catches
  // that. A running instance that can't be reached is not handed anything.
  if (!ic_->kilit.al(ic_->ayarlar.kimlik)) return 0;

  GMetin yerlesim_yolu(g_build_filename(g_get_user_config_dir(), ic_->ayarlar.kimlik.c_str(),
                                        "pencere-durumu.json", nullptr));
  ic_->yerlesim = std::make_unique<PencereYerlesimi>(yerlesim_yolu.get());
  ic_->yerlesim->yukle();

  g_unix_signal_add(SIGTERM, sinyalde_bitir, ic_.get());
  g_unix_signal_add(SIGINT, sinyalde_bitir, ic_.get());

  int argc = 1;
  char ad[] = "morvellan";
  char* argv[] = {ad, nullptr};
  int kod = g_application_run(uygulama, argc, argv);

  // Windows still open (the loop was ended by a signal) are recorded as they are now.
  Uygulama(ic_).yerlesimi_kaydet();
  return kod;
}

}  // namespace morvellan::platform
