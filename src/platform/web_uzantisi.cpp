#include "platform/web_uzantisi.hpp"

#include <webkit2/webkit2.h>

#include <system_error>

namespace morvellan::platform {

namespace fs = std::filesystem;

Sonuc<fs::path> web_uzantisi_klasoru() {
  std::error_code hata_kodu;
  const auto calistirilabilir = fs::read_symlink("/proc/self/exe", hata_kodu);
  if (hata_kodu) return hata("çalışan programın yeri okunamadı: " + hata_kodu.message());
  return (calistirilabilir.parent_path() / MORVELLAN_BEKCI_KLASORU).lexically_normal();
}

namespace {

void web_sureci_baslayacak(WebKitWebContext* baglam, gpointer) {
  // Looked up for each new web process: after an update has moved the install, the running
  // executable's own tree is where /proc/self/exe points now. Without the folder no guard loads,
  // and the windows, hearing from none, check every navigation themselves.
  if (auto klasor = web_uzantisi_klasoru())
    webkit_web_context_set_web_extensions_directory(baglam, klasor->c_str());
}

}  // namespace

Sonuc<> web_uzantilarini_bagla(WebKitWebContext* baglam) {
  auto klasor = web_uzantisi_klasoru();
  if (!klasor) return std::unexpected(klasor.error());
  std::error_code hata_kodu;
  if (!fs::is_regular_file(*klasor / MORVELLAN_BEKCI_DOSYASI, hata_kodu))
    return hata("sayfa bekçisi bulunamadı: " + (*klasor / MORVELLAN_BEKCI_DOSYASI).string());
  g_signal_connect(baglam, "initialize-web-extensions", G_CALLBACK(web_sureci_baslayacak), nullptr);
  return {};
}

}  // namespace morvellan::platform
