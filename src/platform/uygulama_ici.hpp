// Inner state of the window shell, shared by uygulama.cpp and pencere.cpp only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <any>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/gnesne.hpp"
#include "platform/pencere_yerlesimi.hpp"
#include "platform/tek_ornek.hpp"
#include "platform/uygulama.hpp"

namespace morvellan::platform {

struct PencereIci {
  std::string etiket;
  GtkWindow* pencere = nullptr;  // borrowed; null once the window is destroyed
  WebKitWebView* gorunum = nullptr;
  PencereIsleyicileri isleyiciler;
  std::weak_ptr<UygulamaIci> uygulama;
};

struct UygulamaIci : std::enable_shared_from_this<UygulamaIci> {
  KabukAyarlari ayarlar;
  GtkApplication* gtk = nullptr;
  Nesne<WebKitWebContext> baglam;
  std::map<std::string, std::shared_ptr<PencereIci>, std::less<>> pencereler;
  std::unordered_map<std::type_index, std::any> durumlar;
  std::vector<BaglamKurucu> baglam_kuruculari;
  std::vector<PencereKurucu> pencere_kuruculari;
  std::function<Sonuc<>(Uygulama)> kurulum;
  std::function<void(Uygulama, std::vector<std::string>, std::string)> ikinci_acilis;
  bool kuruldu = false;
  std::unique_ptr<PencereYerlesimi> yerlesim;
  TekOrnekKilidi kilit;
};

// Builds a window on the UI thread (pencere.cpp).
Sonuc<Pencere> pencere_kur(const std::shared_ptr<UygulamaIci>& uygulama, PencereAyarlari ayarlar);
// Records the current state of a window in the placement store (pencere.cpp).
void pencere_durumunu_kaydet(UygulamaIci& uygulama, PencereIci& pencere);

}  // namespace morvellan::platform
