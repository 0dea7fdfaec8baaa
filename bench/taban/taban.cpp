// The floor of the benchmarks: one GTK 3 window with one WebKitGTK web view that loads one
// address and does nothing else. It trusts the test certificate the way the client does.
//
//   morvellan_taban [--sertifika PEM --host H [--host H…]] [--hizlandirma asla|her-zaman]
//                   [--onbellek belge|tarayici] URL
//
// Without the options it runs on the engine's defaults; the options exist so the benchmarks can
// weigh one web-view setting at a time against that default.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);

  const char* sertifika_yolu = nullptr;
  const char* adres = nullptr;
  const char* hizlandirma = nullptr;
  const char* onbellek = nullptr;
  std::vector<std::string> hostlar;
  for (int i = 1; i < argc; ++i) {
    auto deger = [&](const char* ad) -> const char* {
      if (std::strcmp(argv[i], ad) != 0) return nullptr;
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s bir değer ister\n", ad);
        std::exit(2);
      }
      return argv[++i];
    };
    if (auto d = deger("--sertifika")) sertifika_yolu = d;
    else if (auto h = deger("--host")) hostlar.emplace_back(h);
    else if (auto a = deger("--hizlandirma")) hizlandirma = a;
    else if (auto o = deger("--onbellek")) onbellek = o;
    else adres = argv[i];
  }
  if (!adres) {
    std::fprintf(stderr, "kullanım: %s [--sertifika PEM --host H…] URL\n", argv[0]);
    return 2;
  }

  WebKitWebContext* baglam = webkit_web_context_get_default();
  if (sertifika_yolu) {
    GError* hata = nullptr;
    GTlsCertificate* sertifika = g_tls_certificate_new_from_file(sertifika_yolu, &hata);
    if (!sertifika) {
      std::fprintf(stderr, "sertifika okunamadı: %s\n", hata->message);
      return 1;
    }
    for (const auto& host : hostlar)
      webkit_web_context_allow_tls_certificate_for_host(baglam, sertifika, host.c_str());
    g_object_unref(sertifika);
  }
  if (onbellek) {
    webkit_web_context_set_cache_model(baglam, std::strcmp(onbellek, "belge") == 0
                                                   ? WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER
                                                   : WEBKIT_CACHE_MODEL_WEB_BROWSER);
  }

  GtkWidget* pencere = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(pencere), "taban");
  gtk_window_set_default_size(GTK_WINDOW(pencere), 1320, 840);
  GtkWidget* gorunum = webkit_web_view_new_with_context(baglam);
  if (hizlandirma) {
    webkit_settings_set_hardware_acceleration_policy(
        webkit_web_view_get_settings(WEBKIT_WEB_VIEW(gorunum)),
        std::strcmp(hizlandirma, "asla") == 0 ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
                                              : WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  }
  gtk_container_add(GTK_CONTAINER(pencere), gorunum);
  g_signal_connect(pencere, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(gorunum), adres);
  gtk_widget_show_all(pencere);
  gtk_main();
  return 0;
}
