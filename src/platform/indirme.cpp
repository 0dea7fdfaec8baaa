#include "platform/indirme.hpp"

#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "platform/gnesne.hpp"
#include "platform/indirme_yeri.hpp"

namespace morvellan::platform {
namespace {

constexpr char kKayitAnahtari[] = "morvellan-indirme";
// A handler that names a place that gets taken before it can be claimed is asked again.
constexpr int kEnCokSorma = 3;

struct IndirmeKaydi {
  // Copied when the download starts: the window may be closed before it ends.
  PencereIsleyicileri isleyiciler;
  std::string adres;
  std::optional<IndirmeYeri> yer;
  bool basarisiz = false;
};

// What the web view would choose itself: the suggested name in the Downloads folder, or in the
// home folder when the system names none.
std::string onerilen_hedef(const char* onerilen_ad) {
  if (!onerilen_ad || !*onerilen_ad) return {};
  const char* klasor = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (!klasor) klasor = g_get_home_dir();
  GMetin ad(g_strdelimit(g_strdup(onerilen_ad), G_DIR_SEPARATOR_S, '_'));
  GMetin yol(g_build_filename(klasor, ad.get(), nullptr));
  return yol.get();
}

gboolean hedef_sec(WebKitDownload* indirme, const char* onerilen_ad, gpointer veri) {
  auto* kayit = static_cast<IndirmeKaydi*>(veri);
  IndirmeIstegi istek{kayit->adres, onerilen_hedef(onerilen_ad)};
  std::string onceki;
  for (int i = 0; i < kEnCokSorma; ++i) {
    std::string hedef = istek.onerilen_hedef;
    if (kayit->isleyiciler.indirme_istendi)
      if (auto secilen = kayit->isleyiciler.indirme_istendi(istek)) hedef = std::move(*secilen);
    if (hedef.empty() || hedef == onceki) break;
    if (auto yer = IndirmeYeri::ayir(hedef)) {
      kayit->yer = std::move(*yer);
      webkit_download_set_destination(indirme, kayit->yer->yazilacak_yol().c_str());
      return TRUE;
    }
    onceki = std::move(hedef);
  }
  // No place could be claimed. Handing the web view a path that exists would make it fail and
  // delete whatever is there, so the download ends here.
  webkit_download_cancel(indirme);
  return TRUE;
}

void basarisiz_oldu(WebKitDownload*, GError*, gpointer veri) { static_cast<IndirmeKaydi*>(veri)->basarisiz = true; }

// The web view reports a transfer the server broke off as finished. A body with a declared
// length that came up short is not complete; a coded body's length says nothing of the file's.
bool eksik_kaldi(WebKitDownload* indirme, const std::string& yol) {
  struct stat bilgi {};
  if (lstat(yol.c_str(), &bilgi) != 0) return true;
  auto* yanit = webkit_download_get_response(indirme);
  if (!yanit) return false;
  guint64 beklenen = webkit_uri_response_get_content_length(yanit);
  if (beklenen == 0) return false;
  if (auto* basliklar = webkit_uri_response_get_http_headers(yanit)) {
    const char* kodlama = soup_message_headers_get_one(basliklar, "Content-Encoding");
    if (kodlama && g_ascii_strcasecmp(kodlama, "identity") != 0) return false;
  }
  return static_cast<guint64>(bilgi.st_size) < beklenen;
}

void bitti(WebKitDownload* indirme, gpointer veri) {
  auto* kayit = static_cast<IndirmeKaydi*>(veri);
  bool basarili = !kayit->basarisiz && kayit->yer && !eksik_kaldi(indirme, kayit->yer->yazilacak_yol()) &&
                  kayit->yer->tamamla().has_value();
  std::optional<std::string> yol;
  if (kayit->yer) {
    if (basarili) yol = kayit->yer->hedef();
    kayit->yer->birak();
  }
  if (kayit->isleyiciler.indirme_bitti) kayit->isleyiciler.indirme_bitti(IndirmeSonucu{kayit->adres, yol, basarili});
}

void indirme_basladi(WebKitWebContext*, WebKitDownload* indirme, gpointer veri) {
  const auto& uygulama = *static_cast<Uygulama*>(veri);
  auto* kayit = new IndirmeKaydi;
  if (auto* gorunum = webkit_download_get_web_view(indirme))
    if (auto pencere = uygulama.pencere_bul(gorunum)) kayit->isleyiciler = pencere->isleyiciler();
  if (auto* istek = webkit_download_get_request(indirme))
    if (const char* uri = webkit_uri_request_get_uri(istek)) kayit->adres = uri;
  // The record lives as long as the download: a download dropped unfinished releases its place.
  g_object_set_data_full(G_OBJECT(indirme), kKayitAnahtari, kayit,
                         [](gpointer k) { delete static_cast<IndirmeKaydi*>(k); });
  g_signal_connect(indirme, "decide-destination", G_CALLBACK(hedef_sec), kayit);
  g_signal_connect(indirme, "failed", G_CALLBACK(basarisiz_oldu), kayit);
  g_signal_connect(indirme, "finished", G_CALLBACK(bitti), kayit);
}

}  // namespace

void indirmeleri_bagla(Uygulama uygulama, WebKitWebContext* baglam) {
  g_signal_connect_data(baglam, "download-started", G_CALLBACK(indirme_basladi), new Uygulama(std::move(uygulama)),
                        [](gpointer veri, GClosure*) { delete static_cast<Uygulama*>(veri); }, GConnectFlags{});
}

}  // namespace morvellan::platform
