// A panel window as the program sees it: a handle to one top-level GTK window with one web view,
// the settings it is built from, and the decisions the program hands the platform.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/adres.hpp"
#include "platform/hata.hpp"

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _GdkPixbuf GdkPixbuf;

namespace morvellan::platform {

enum class GezinmeKarari { izin, iptal };

// A download the web view asks to start: its address and the destination it proposes.
struct IndirmeIstegi {
  std::string adres;
  std::string onerilen_hedef;  // absolute path, may be empty
};

// A download that ended: where the file is (if anywhere) and whether it succeeded.
struct IndirmeSonucu {
  std::string adres;
  std::optional<std::string> yol;
  bool basarili = false;
};

// What the program attaches to a window; all called on the UI thread.
struct PencereIsleyicileri {
  // Decides each navigation of the window's own page (not of frames inside it).
  std::function<GezinmeKarari(const Adres&)> gezinme;
  // Addresses of the page that only another program can show ("mailto", "tel", "sms"): handed
  // to the desktop in place of the web view's error page.
  std::function<void(const Adres&)> disarida_ac;
  // Returns the destination path to use; nullopt keeps the proposed one.
  std::function<std::optional<std::string>(const IndirmeIstegi&)> indirme_istendi;
  std::function<void(const IndirmeSonucu&)> indirme_bitti;
};

struct PencereAyarlari {
  std::string etiket;
  // An absolute URL, or the path of an embedded page ("index.html").
  std::string adres;
  std::string baslik;
  int genislik = 0, yukseklik = 0;
  int en_az_genislik = 0, en_az_yukseklik = 0;
  PencereIsleyicileri isleyiciler;
};

struct PencereIci;

// A cheap, copyable handle to a window. Once the window is closed every operation fails.
// Operations must be called on the UI thread.
class Pencere {
 public:
  explicit Pencere(std::shared_ptr<PencereIci> ic) : ic_(std::move(ic)) {}

  const std::string& etiket() const;
  bool acik() const;

  Sonuc<> goster();
  Sonuc<> simge_durumundan_cikar();
  Sonuc<> one_getir_ve_odakla();
  Sonuc<> odakla();
  Sonuc<bool> odakta_mi() const;
  Sonuc<> betik_calistir(const std::string& betik);
  Sonuc<std::string> adres() const;
  Sonuc<> git(const std::string& adres);
  Sonuc<> yakinlik_ayarla(double oran);
  // Overlay mark on the window's own icon (_NET_WM_ICON); null clears it.
  Sonuc<> rozet_ayarla(GdkPixbuf* rozet);

  GtkWindow* gtk_penceresi() const;
  WebKitWebView* web_gorunumu() const;
  // The handlers the window was built with (downloads reach them through the web view).
  const PencereIsleyicileri& isleyiciler() const;

 private:
  std::shared_ptr<PencereIci> ic_;
};

}  // namespace morvellan::platform
