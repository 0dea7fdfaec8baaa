#include "platform/urun_simgesi.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

#include "platform/uygulama.hpp"

namespace morvellan::platform {

Sonuc<Nesne<GdkPixbuf>> png_coz(std::span<const std::uint8_t> png) {
  // The loader draws what it got of a cut-off image without complaint; a whole PNG ends in IEND.
  constexpr std::uint8_t son[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
  if (png.size() < sizeof son || !std::ranges::equal(png.last(sizeof son), son))
    return hata("PNG görüntüsü eksik");
  GError* hata_p = nullptr;
  auto yukleyici = Nesne<GdkPixbufLoader>::sahiplen(gdk_pixbuf_loader_new_with_type("png", &hata_p));
  if (!yukleyici) return std::unexpected(gerror_hatasi(hata_p));
  const bool yazildi = gdk_pixbuf_loader_write(yukleyici.get(), png.data(), png.size(), &hata_p);
  // The loader must be closed on every path; its error only matters if writing succeeded.
  GError* kapanis_hatasi = nullptr;
  const bool kapandi = gdk_pixbuf_loader_close(yukleyici.get(), yazildi ? &kapanis_hatasi : nullptr);
  if (!yazildi) return std::unexpected(gerror_hatasi(hata_p));
  if (!kapandi) return std::unexpected(gerror_hatasi(kapanis_hatasi));
  GdkPixbuf* resim = gdk_pixbuf_loader_get_pixbuf(yukleyici.get());
  if (!resim) return hata("PNG görüntüsü çözülemedi");
  return Nesne<GdkPixbuf>::paylas(resim);
}

Sonuc<> varsayilan_simgeyi_ayarla(std::span<const std::span<const std::uint8_t>> pngler) {
  std::vector<Nesne<GdkPixbuf>> resimler;
  for (auto png : pngler) {
    auto resim = png_coz(png);
    if (!resim) return std::unexpected(resim.error());
    resimler.push_back(std::move(*resim));
  }
  GList* liste = nullptr;
  for (auto it = resimler.rbegin(); it != resimler.rend(); ++it) liste = g_list_prepend(liste, it->get());
  gtk_window_set_default_icon_list(liste);  // takes its own references
  g_list_free(liste);
  return {};
}

void varsayilan_simgeyi_kur(Kabuk& kabuk, std::span<const std::span<const std::uint8_t>> pngler) {
  kabuk.baglam_kurucu_ekle([pngler](Uygulama, WebKitWebContext*) { (void)varsayilan_simgeyi_ayarla(pngler); });
}

}  // namespace morvellan::platform
