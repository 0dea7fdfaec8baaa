#include "platform/guncelleme/yeniden_baslat.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/gnesne.hpp"
#include "platform/ui_is_parcacigi.hpp"

namespace morvellan::platform {
namespace {

void ad_istegi(GDBusConnection* baglanti, const char* yontem, const std::string& ad) {
  GVariant* parametreler = std::string_view(yontem) == "RequestName"
                               ? g_variant_new("(su)", ad.c_str(), 4u /* DBUS_NAME_FLAG_DO_NOT_QUEUE */)
                               : g_variant_new("(s)", ad.c_str());
  GError* hata_ = nullptr;
  GVariant* yanit = g_dbus_connection_call_sync(baglanti, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", yontem, parametreler, nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &hata_);
  if (yanit) g_variant_unref(yanit);
  GHata sil(hata_);
}

}  // namespace

Sonuc<> yeniden_baslat(const Uygulama& uygulama, const std::filesystem::path& calistirilabilir) {
  // Ending the program this way skips the end of the event loop: save the windows' places here.
  // The check runs off the UI thread; window geometry is read on it.
  ui_da_calistir([&] { uygulama.yerlesimi_kaydet(); });
  // The new process must find the name free, or it would take itself for a second launch and
  // hand over to a process that is gone. The bus answers only once the name is released.
  GDBusConnection* baglanti = uygulama.gtk() ? g_application_get_dbus_connection(G_APPLICATION(uygulama.gtk())) : nullptr;
  const std::string& ad = uygulama.ayarlar().kimlik;
  if (baglanti) ad_istegi(baglanti, "ReleaseName", ad);

  std::string yol = calistirilabilir.string();
  char* argv[] = {yol.data(), nullptr};
  execv(yol.c_str(), argv);
  int kod = errno;

  if (baglanti) ad_istegi(baglanti, "RequestName", ad);
  return hata("yeni sürüm başlatılamadı: " + std::error_code(kod, std::generic_category()).message());
}

}  // namespace morvellan::platform
