// The window shell: one GtkApplication, its single web context, the open panel windows, the
// services and the managed state. `Uygulama` is the application handle: cheap to copy, and every
// handler and task holds its own copy.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/hata.hpp"
#include "platform/pencere.hpp"

typedef struct _GtkApplication GtkApplication;
typedef struct _WebKitWebContext WebKitWebContext;

namespace morvellan::platform {

struct UygulamaIci;

// What the shell is built from (the embedded configuration's part that the shell needs).
struct KabukAyarlari {
  std::string kimlik;          // application identifier: keys the instance guard
  std::string urun_adi;
  std::string yerel_varlik_host;
  std::string test_sertifikasi;           // PEM, may be empty
  std::vector<std::string> guvenilen_hostlar;  // hosts the test certificate is trusted for
};

class Uygulama {
 public:
  explicit Uygulama(std::shared_ptr<UygulamaIci> ic) : ic_(std::move(ic)) {}

  // Builds a window on the UI thread. From a worker it posts there and waits for the outcome.
  Sonuc<Pencere> pencere_olustur(PencereAyarlari ayarlar) const;
  std::optional<Pencere> pencere_bul(std::string_view etiket) const;
  std::optional<Pencere> pencere_bul(WebKitWebView* gorunum) const;
  std::vector<Pencere> pencereler() const;

  // Managed state: one instance per type for the whole run.
  template <class T>
  T& durum() const {
    return *std::any_cast<std::shared_ptr<T>&>(durum_kaydi(typeid(T)));
  }

  // Records every open window's state and writes the placement store now (before a restart,
  // which doesn't come back to the end of the loop).
  void yerlesimi_kaydet() const;

  GtkApplication* gtk() const;
  WebKitWebContext* web_baglami() const;
  const KabukAyarlari& ayarlar() const;

 private:
  std::any& durum_kaydi(std::type_index tur) const;
  std::shared_ptr<UygulamaIci> ic_;
  friend class Kabuk;
};

// Hooks that other platform parts register before the shell runs.
// Context hook: once, when the web context exists (register URI schemes, download signals…).
using BaglamKurucu = std::function<void(Uygulama, WebKitWebContext*)>;
// Window hook: for every new window, before its first load (user scripts, key handling…).
using PencereKurucu = std::function<void(Uygulama, Pencere)>;

// Builder and runner of the shell (start-up side). Order of calls follows start-up.
class Kabuk {
 public:
  explicit Kabuk(KabukAyarlari ayarlar);

  // Second-launch hand-over: arguments and working directory of the new launch.
  void ikinci_acilis_isleyicisi(std::function<void(Uygulama, std::vector<std::string>, std::string)> f);
  template <class T>
  void durum_yonet(std::shared_ptr<T> durum) {
    durum_ekle(typeid(T), std::any(std::move(durum)));
  }
  void baglam_kurucu_ekle(BaglamKurucu f);
  void pencere_kurucu_ekle(PencereKurucu f);
  void kurulum(std::function<Sonuc<>(Uygulama)> f);

  // Builds the shell and runs the event loop until the last window has closed (or SIGTERM/
  // SIGINT). Returns an error when the shell cannot be built; otherwise the exit code.
  Sonuc<int> calistir();

 private:
  void durum_ekle(std::type_index tur, std::any durum);
  std::shared_ptr<UygulamaIci> ic_;
};

}  // namespace morvellan::platform
