/*
 * Builds top-level GTK windows with one web view inside, keeps their placement recorded and
 * implements the handle that operates them. pencere_kur creates a shared record, connects the GTK
 * and WebKit signals to it, registers it under its label and starts the first load. The signal
 * callbacks then work on that record. When GTK destroys the window, the record's pointers become
 * null and its map entry goes, so handles still held report a closed window. Signals and hooks
 * must be in place before the load, and a saved placement is applied before the window is shown.
 */
#include "platform/pencere.hpp"

#include <gdk/gdkx.h>
#include <libsoup/soup.h>

#include "platform/gezinme_denetimi.hpp"
#include "platform/kopru/kopru.hpp"
#include "platform/ui_is_parcacigi.hpp"
#include "platform/uygulama_ici.hpp"
#include "platform/varlik_semasi.hpp"

namespace morvellan::platform {
namespace {

Hata kapali() { return Hata{"pencere kapalı"}; }

// Embedded pages are served by the asset scheme under the local asset host.
std::string yuklenecek_adres(const UygulamaIci& uygulama, const std::string& adres) {
  if (adres_coz(adres)) return adres;
  std::string yol = adres;
  while (!yol.empty() && yol.front() == '/') yol.erase(0, 1);
  return "morvellan://" + uygulama.ayarlar.yerel_varlik_host + "/" + yol;
}

// Returning TRUE tells WebKit that the decision has been made here; FALSE leaves it to the
// engine's default. A navigation is checked before its request goes out, a response once its
// headers are known.
gboolean politika_karari(WebKitWebView* gorunum, WebKitPolicyDecision* karar, WebKitPolicyDecisionType tur,
                         gpointer veri) {
  auto* p = static_cast<PencereIci*>(veri);
  switch (tur) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* eylem = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(karar));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(eylem));
      auto adres = adres_coz(uri ? uri : "");
      // An address the parser rejects is one nobody can reason about: it doesn't load. Nor does
      // a frame navigated to the bridge: calls are fetches that name their caller.
      if (!adres || adres->scheme() == kopru_semasi) {
        webkit_policy_decision_ignore(karar);
        return TRUE;
      }
      // Frames look like the page itself here; the page's own requests are checked in the web
      // process, before they are sent.
      if (gezinme_eylemi_karari(gorunum, p->isleyiciler, *adres) == GezinmeKarari::iptal) {
        webkit_policy_decision_ignore(karar);
        return TRUE;
      }
      webkit_policy_decision_use(karar);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* yanit_karari = WEBKIT_RESPONSE_POLICY_DECISION(karar);
      if (ana_cerceve_yaniti_reddedilir(p->isleyiciler, yanit_karari)) {
        webkit_policy_decision_ignore(karar);
        return TRUE;
      }
      auto* yanit = webkit_response_policy_decision_get_response(yanit_karari);
      // Only the disposition type counts, compared without regard to case: "Attachment;
      // filename=a.pdf" yields "Attachment" and sets ek. Without the header ek stays false and the
      // MIME type alone decides.
      bool ek = false;
      if (auto* basliklar = webkit_uri_response_get_http_headers(yanit)) {
        char* tur_ = nullptr;
        if (soup_message_headers_get_content_disposition(basliklar, &tur_, nullptr)) {
          ek = g_ascii_strcasecmp(tur_, "attachment") == 0;
          g_free(tur_);
        }
      }
      // The web view does nothing with a response it can't show; users expect a download.
      if (ek || !webkit_response_policy_decision_is_mime_type_supported(yanit_karari)) {
        webkit_policy_decision_download(karar);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// TRUE suppresses WebKit's own error page. Errors other than the two cancellations are left to
// yukleme_hatasi_gizlenir, which gets the window's handlers.
gboolean yukleme_basarisiz(WebKitWebView*, WebKitLoadEvent, char* uri, GError* hata, gpointer veri) {
  // A navigation we cancelled (or turned into a download) must not leave the stock error page.
  if (g_error_matches(hata, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      g_error_matches(hata, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
    return TRUE;
  return yukleme_hatasi_gizlenir(static_cast<PencereIci*>(veri)->isleyiciler, uri, hata);
}

// Restores a saved placement on a window that isn't shown yet. Sizes are raised to the current
// minimum, so a saved width of 300 with a minimum of 400 gives 400. Normal size and position are
// set before maximising or full screen, so that the window has them to return to.
void durumu_uygula(GtkWindow* w, const PencereDurumu& d, int en_az_g, int en_az_y) {
  gtk_window_set_default_size(w, std::max(d.genislik, en_az_g), std::max(d.yukseklik, en_az_y));
  if (d.konum) {
    // Skip a position that no monitor shows any more (a screen unplugged since).
    auto* ekran = gdk_display_get_default();
    GdkRectangle alan{d.konum->first, d.konum->second, std::max(d.genislik, 1), std::max(d.yukseklik, 1)};
    bool gorunur = false;
    for (int i = 0; ekran && i < gdk_display_get_n_monitors(ekran); ++i) {
      GdkRectangle m;
      gdk_monitor_get_geometry(gdk_display_get_monitor(ekran, i), &m);
      GdkRectangle kesisim;
      // At least 50 by 50 pixels must lie on one monitor. On a single 1920x1080 screen at 0,0, a
      // window 800 wide saved at x = 1900 would show only 20 columns, so it isn't moved there and
      // the window manager places it.
      if (gdk_rectangle_intersect(&alan, &m, &kesisim) && kesisim.width >= 50 && kesisim.height >= 50)
        gorunur = true;
    }
    if (gorunur) gtk_window_move(w, d.konum->first, d.konum->second);
  }
  gtk_window_set_decorated(w, d.cerceveli);
  if (d.buyutulmus) gtk_window_maximize(w);
  if (d.tam_ekran) gtk_window_fullscreen(w);
}

// Serves both configure-event and window-state-event. It returns FALSE so that GTK's own handling
// of the event still runs.
gboolean durum_degisti(GtkWidget*, GdkEvent*, gpointer veri) {
  auto* p = static_cast<PencereIci*>(veri);
  if (auto u = p->uygulama.lock()) pencere_durumunu_kaydet(*u, *p);
  return FALSE;
}

// Last chance to read the state on a normal close: by the time yok_edildi has run, the record has
// no window left to ask. FALSE lets GTK go on and destroy the window.
gboolean silinecek(GtkWidget*, GdkEvent*, gpointer veri) {
  auto* p = static_cast<PencereIci*>(veri);
  if (auto u = p->uygulama.lock()) pencere_durumunu_kaydet(*u, *p);
  return FALSE;
}

void yok_edildi(GtkWidget*, gpointer veri) {
  // The handler's data is the shared_ptr that keeps the record alive (see pencere_kur).
  auto* p = static_cast<std::shared_ptr<PencereIci>*>(veri)->get();
  // From here acik() is false for every handle that shares this record.
  p->pencere = nullptr;
  p->gorunum = nullptr;
  if (auto u = p->uygulama.lock()) {
    auto it = u->pencereler.find(p->etiket);
    // The pointer comparison makes sure that only this record's own entry is removed, not another
    // one under the same label. Erasing doesn't free p, because the handler's data still holds a
    // reference.
    if (it != u->pencereler.end() && it->second.get() == p) u->pencereler.erase(it);
  }
}

}  // namespace

// Updates the store in memory only; writing the file is a separate step. It starts from the
// previous record, so values that can't be measured now are carried over: a 1200x800 window that
// gets maximised keeps 1200x800 and only its flag changes.
void pencere_durumunu_kaydet(UygulamaIci& uygulama, PencereIci& p) {
  if (!p.pencere || !uygulama.yerlesim) return;
  auto* w = p.pencere;
  auto onceki = uygulama.yerlesim->bul(p.etiket).value_or(PencereDurumu{});
  PencereDurumu d = onceki;
  // A widget that isn't realised has no GdkWindow; its state then counts as no flags set.
  auto* gw = gtk_widget_get_window(GTK_WIDGET(w));
  auto durum = gw ? gdk_window_get_state(gw) : GdkWindowState{};
  d.buyutulmus = durum & GDK_WINDOW_STATE_MAXIMIZED;
  d.tam_ekran = durum & GDK_WINDOW_STATE_FULLSCREEN;
  d.gorunur = gtk_widget_get_visible(GTK_WIDGET(w));
  d.cerceveli = gtk_window_get_decorated(w);
  // Size and position are the normal ones: a maximised window keeps what it returns to.
  if (!d.buyutulmus && !d.tam_ekran && gtk_widget_get_mapped(GTK_WIDGET(w)) &&
      !(durum & GDK_WINDOW_STATE_ICONIFIED)) {
    gtk_window_get_size(w, &d.genislik, &d.yukseklik);
    int x = 0, y = 0;
    gtk_window_get_position(w, &x, &y);
    // No normal size was ever recorded, for example when the window is maximised from the start.
    // The default size fills the gap, since PencereYerlesimi::coz drops entries without a positive
    // size.
    d.konum = std::pair{x, y};
  } else if (d.genislik <= 0) {
    gtk_window_get_default_size(w, &d.genislik, &d.yukseklik);
  }
  uygulama.yerlesim->guncelle(p.etiket, d);
}

// Needs the GTK application and the web context to exist already, and a label that no open window
// uses. Both are checked before anything is created, so a failure leaves nothing behind.
Sonuc<Pencere> pencere_kur(const std::shared_ptr<UygulamaIci>& uygulama, PencereAyarlari ayarlar) {
  if (!uygulama->gtk || !uygulama->baglam) return hata("pencere sistemi hazır değil");
  if (uygulama->pencereler.contains(ayarlar.etiket))
    return hata("\"" + ayarlar.etiket + "\" etiketli bir pencere zaten açık");

  auto p = std::make_shared<PencereIci>();
  p->etiket = ayarlar.etiket;
  p->isleyiciler = std::move(ayarlar.isleyiciler);
  // The record refers back to the application only weakly. The application's map owns the records,
  // so a strong reference here would form a cycle.
  p->uygulama = uygulama;

  auto* w = GTK_WINDOW(gtk_application_window_new(uygulama->gtk));
  gtk_window_set_title(w, ayarlar.baslik.c_str());
  // The role carries the label to the window system, so a window can be told apart from outside.
  gtk_window_set_role(w, ayarlar.etiket.c_str());
  GdkGeometry sinir{};
  sinir.min_width = ayarlar.en_az_genislik;
  sinir.min_height = ayarlar.en_az_yukseklik;
  gtk_window_set_geometry_hints(w, nullptr, &sinir, GDK_HINT_MIN_SIZE);
  gtk_window_set_default_size(w, ayarlar.genislik, ayarlar.yukseklik);

  auto* icerik = webkit_user_content_manager_new();
  // The context and the content manager can only be given at construction, hence g_object_new with
  // properties. The view takes its own reference to the manager, so ours is dropped right after.
  auto* gorunum = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", uygulama->baglam.get(),
                                               "user-content-manager", icerik, nullptr));
  g_object_unref(icerik);
  gtk_container_add(GTK_CONTAINER(w), GTK_WIDGET(gorunum));
  p->pencere = w;
  p->gorunum = gorunum;

  // These callbacks receive a plain pointer and own nothing; only the destroy connection below
  // holds a reference.
  g_signal_connect(gorunum, "decide-policy", G_CALLBACK(politika_karari), p.get());
  g_signal_connect(gorunum, "load-failed", G_CALLBACK(yukleme_basarisiz), p.get());
  gezinme_denetimini_bagla(gorunum, &p->isleyiciler);
  g_signal_connect(w, "configure-event", G_CALLBACK(durum_degisti), p.get());
  g_signal_connect(w, "window-state-event", G_CALLBACK(durum_degisti), p.get());
  g_signal_connect(w, "delete-event", G_CALLBACK(silinecek), p.get());
  // The inner record lives as long as the window: the destroy notify drops the last reference.
  g_signal_connect_data(w, "destroy", G_CALLBACK(yok_edildi), new std::shared_ptr<PencereIci>(p),
                        [](gpointer veri, GClosure*) { delete static_cast<std::shared_ptr<PencereIci>*>(veri); },
                        GConnectFlags{});

  uygulama->pencereler[p->etiket] = p;
  // bul returns a copy. The visibility read from it at the end is therefore the saved one, even if
  // the still hidden window has been recorded in the meantime.
  auto kayitli = uygulama->yerlesim ? uygulama->yerlesim->bul(p->etiket) : std::nullopt;
  if (kayitli) durumu_uygula(w, *kayitli, ayarlar.en_az_genislik, ayarlar.en_az_yukseklik);

  Pencere pencere(p);
  // The hooks run after registration and before the first load, so what they install is there when
  // the page starts.
  for (auto& kurucu : uygulama->pencere_kuruculari) kurucu(Uygulama(uygulama), pencere);

  const std::string yuklenecek = yuklenecek_adres(*uygulama, ayarlar.adres);
  if (yerel_varlik_adresi_mi(yuklenecek)) yerel_sayfa_gorunumunu_hazirla(gorunum);
  webkit_web_view_load_uri(gorunum, yuklenecek.c_str());
  gtk_widget_show(GTK_WIDGET(gorunum));
  // A window saved as hidden is built and loaded but stays hidden until goster is called. The view
  // was shown separately because showing a GTK window doesn't show its children.
  if (!kayitli || kayitli->gorunur) gtk_widget_show(GTK_WIDGET(w));
  return pencere;
}

// ---- Pencere: the handle --------------------------------------------------------------------

const std::string& Pencere::etiket() const { return ic_->etiket; }
bool Pencere::acik() const { return ic_->pencere != nullptr; }
GtkWindow* Pencere::gtk_penceresi() const { return ic_->pencere; }
WebKitWebView* Pencere::web_gorunumu() const { return ic_->gorunum; }
const PencereIsleyicileri& Pencere::isleyiciler() const { return ic_->isleyiciler; }

Sonuc<> Pencere::goster() {
  if (!acik()) return std::unexpected(kapali());
  gtk_widget_show(GTK_WIDGET(ic_->pencere));
  return {};
}

Sonuc<> Pencere::simge_durumundan_cikar() {
  if (!acik()) return std::unexpected(kapali());
  gtk_window_deiconify(ic_->pencere);
  return {};
}

Sonuc<> Pencere::one_getir_ve_odakla() {
  if (!acik()) return std::unexpected(kapali());
  // A real timestamp lets the window manager's focus-stealing prevention accept the request.
  guint32 zaman = GDK_CURRENT_TIME;
  // Only a realised X11 window can supply the server's time; otherwise GDK_CURRENT_TIME stays.
  if (auto* gw = gtk_widget_get_window(GTK_WIDGET(ic_->pencere)); gw && GDK_IS_X11_WINDOW(gw))
    zaman = gdk_x11_get_server_time(gw);
  gtk_window_present_with_time(ic_->pencere, zaman);
  return {};
}

Sonuc<> Pencere::odakla() {
  if (!acik()) return std::unexpected(kapali());
  // Activating the window isn't enough for typing into the page: the view must also be the focused
  // widget inside it.
  auto sonuc = one_getir_ve_odakla();
  gtk_widget_grab_focus(GTK_WIDGET(ic_->gorunum));
  return sonuc;
}

Sonuc<bool> Pencere::odakta_mi() const {
  if (!acik()) return std::unexpected(kapali());
  return static_cast<bool>(gtk_window_is_active(ic_->pencere));
}

// Success means only that the script was handed to the engine. No callback is passed, so its
// result and any exception it throws are not reported.
Sonuc<> Pencere::betik_calistir(const std::string& betik) {
  if (!acik()) return std::unexpected(kapali());
  webkit_web_view_evaluate_javascript(ic_->gorunum, betik.c_str(), static_cast<gssize>(betik.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
  return {};
}

Sonuc<std::string> Pencere::adres() const {
  if (!acik()) return std::unexpected(kapali());
  // The URI is null before content has begun loading.
  const char* uri = webkit_web_view_get_uri(ic_->gorunum);
  if (!uri) return hata("sayfanın adresi yok");
  return std::string(uri);
}

// Takes a full address; unlike pencere_kur it doesn't turn a page path into an asset address.
// Success means the load was requested, and politika_karari can still refuse it.
Sonuc<> Pencere::git(const std::string& adres) {
  if (!acik()) return std::unexpected(kapali());
  webkit_web_view_load_uri(ic_->gorunum, adres.c_str());
  return {};
}

Sonuc<> Pencere::yakinlik_ayarla(double oran) {
  if (!acik()) return std::unexpected(kapali());
  webkit_web_view_set_zoom_level(ic_->gorunum, oran);
  return {};
}

Sonuc<> Pencere::rozet_ayarla(GdkPixbuf* rozet) {
  if (!acik()) return std::unexpected(kapali());
  if (!rozet) {
    gtk_window_set_icon(ic_->pencere, nullptr);  // back to the application's default icon
    return {};
  }
  // The window's own icon becomes the product icon with the mark in its lower right quarter,
  // as a taskbar overlay sits on the button's icon.
  constexpr int kBoyut = 64;
  auto birlesik = Nesne<GdkPixbuf>::sahiplen(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, kBoyut, kBoyut));
  if (!birlesik) return hata("simge oluşturulamadı");
  // A new pixbuf has undefined contents. Clearing it to transparent also covers the case of no
  // default icon, where the mark stands alone.
  gdk_pixbuf_fill(birlesik.get(), 0x00000000);
  GList* varsayilan = gtk_window_get_default_icon_list();
  GdkPixbuf* en_buyuk = nullptr;
  for (GList* l = varsayilan; l; l = l->next) {
    auto* s = GDK_PIXBUF(l->data);
    // The widest default icon gives the best result when scaled: of 16, 48 and 256 pixels, 256 is
    // chosen and shrunk by 0.25.
    if (!en_buyuk || gdk_pixbuf_get_width(s) > gdk_pixbuf_get_width(en_buyuk)) en_buyuk = s;
  }
  if (en_buyuk)
    gdk_pixbuf_composite(en_buyuk, birlesik.get(), 0, 0, kBoyut, kBoyut, 0, 0,
                         double(kBoyut) / gdk_pixbuf_get_width(en_buyuk),
                         double(kBoyut) / gdk_pixbuf_get_height(en_buyuk), GDK_INTERP_BILINEAR, 255);
  // Frees only the list; the icons in it belong to GTK.
  g_list_free(varsayilan);
  constexpr int kRozet = kBoyut / 2;
  // The offset equals the corner of the target area (32, 32), so the mark's own top left lands
  // there. A 16 pixel mark is scaled by 2 to fill the 32 pixel quarter.
  gdk_pixbuf_composite(rozet, birlesik.get(), kBoyut - kRozet, kBoyut - kRozet, kRozet, kRozet,
                       kBoyut - kRozet, kBoyut - kRozet, double(kRozet) / gdk_pixbuf_get_width(rozet),
                       double(kRozet) / gdk_pixbuf_get_height(rozet), GDK_INTERP_BILINEAR, 255);
  gtk_window_set_icon(ic_->pencere, birlesik.get());
  return {};
}

}  // namespace morvellan::platform
