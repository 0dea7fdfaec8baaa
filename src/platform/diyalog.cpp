#include "platform/diyalog.hpp"

#include <gtk/gtk.h>

#include <future>
#include <memory>

#include "platform/olumcul.hpp"
#include "platform/ui_is_parcacigi.hpp"

namespace morvellan::platform {
namespace {

enum Yanit { onaylandi = 1, reddedildi = 2 };

GtkWidget* kutu_olustur(const DiyalogIstegi& istek) {
  GtkMessageType tur = istek.tur == DiyalogTuru::hata    ? GTK_MESSAGE_ERROR
                       : istek.tur == DiyalogTuru::uyari ? GTK_MESSAGE_WARNING
                                                         : GTK_MESSAGE_INFO;
  GtkWidget* kutu = gtk_message_dialog_new(nullptr, GtkDialogFlags(0), tur,
                                           istek.dugmeler ? GTK_BUTTONS_NONE : GTK_BUTTONS_OK, "%s",
                                           istek.mesaj.c_str());
  if (istek.dugmeler) {
    gtk_dialog_add_button(GTK_DIALOG(kutu), istek.dugmeler->onay.c_str(), onaylandi);
    gtk_dialog_add_button(GTK_DIALOG(kutu), istek.dugmeler->ret.c_str(), reddedildi);
    gtk_dialog_set_default_response(GTK_DIALOG(kutu), onaylandi);
  }
  gtk_window_set_title(GTK_WINDOW(kutu), istek.baslik.c_str());
  // A box of no window: without a parent to stack on, a scheduled check's box could open
  // behind the panel windows.
  gtk_window_set_keep_above(GTK_WINDOW(kutu), TRUE);
  gtk_window_set_position(GTK_WINDOW(kutu), GTK_WIN_POS_CENTER);
  // Without this, assistive technology names the box by its kind ("Information").
  atk_object_set_name(gtk_widget_get_accessible(kutu), istek.baslik.c_str());
  return kutu;
}

// The answer travels with the box; a box destroyed unanswered counts as declined.
struct Bekleyen {
  std::promise<bool> vaat;
  bool verildi = false;
  void ver(bool deger) {
    if (verildi) return;
    verildi = true;
    vaat.set_value(deger);
  }
  ~Bekleyen() { ver(false); }
};
using BekleyenPaylasimi = std::shared_ptr<Bekleyen>;

void yanitlandi(GtkDialog* kutu, gint yanit, gpointer veri) {
  if (veri) (*static_cast<BekleyenPaylasimi*>(veri))->ver(yanit == onaylandi);
  gtk_widget_destroy(GTK_WIDGET(kutu));
}

void bekleyeni_birak(gpointer veri, GClosure*) { delete static_cast<BekleyenPaylasimi*>(veri); }

}  // namespace

void diyalog_goster(DiyalogIstegi istek) {
  ui_ya_gonder([istek = std::move(istek)] {
    GtkWidget* kutu = kutu_olustur(istek);
    g_signal_connect(kutu, "response", G_CALLBACK(yanitlandi), nullptr);
    gtk_window_present(GTK_WINDOW(kutu));
  });
}

bool diyalog_goster_ve_bekle(DiyalogIstegi istek) {
  if (ui_is_parcacigi_mi()) olumcul_cikis("diyalog_goster_ve_bekle UI iş parçacığında çağrıldı");
  auto bekleyen = std::make_shared<Bekleyen>();
  auto cevap = bekleyen->vaat.get_future();
  // If the loop ends before the box is built, the callable is destroyed unrun and with it the
  // last share of the answer, which then says "declined".
  ui_ya_gonder([istek = std::move(istek), bekleyen = std::move(bekleyen)] {
    GtkWidget* kutu = kutu_olustur(istek);
    g_signal_connect_data(kutu, "response", G_CALLBACK(yanitlandi), new BekleyenPaylasimi(bekleyen),
                          bekleyeni_birak, GConnectFlags(0));
    gtk_window_present(GTK_WINDOW(kutu));
  });
  return cevap.get();
}

}  // namespace morvellan::platform
