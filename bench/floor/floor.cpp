// The floor of the benchmarks: one GTK 3 window with one WebKitGTK web view that loads one
// address and does nothing else. It trusts the test certificate the way the client does.
//
//   morvellan_floor [--certificate PEM --host H [--host H…]] [--acceleration never|always]
//                   [--cache document|browser] URL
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

  const char* cert_path = nullptr;
  const char* url = nullptr;
  const char* acceleration = nullptr;
  const char* cache = nullptr;
  std::vector<std::string> hosts;
  for (int i = 1; i < argc; ++i) {
    auto value = [&](const char* name) -> const char* {
      if (std::strcmp(argv[i], name) != 0) return nullptr;
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", name);
        std::exit(2);
      }
      return argv[++i];
    };
    if (auto d = value("--certificate"))
      cert_path = d;
    else if (auto h = value("--host"))
      hosts.emplace_back(h);
    else if (auto a = value("--acceleration"))
      acceleration = a;
    else if (auto o = value("--cache"))
      cache = o;
    else
      url = argv[i];
  }
  if (!url) {
    std::fprintf(stderr, "usage: %s [--certificate PEM --host H…] URL\n", argv[0]);
    return 2;
  }

  WebKitWebContext* context = webkit_web_context_get_default();
  if (cert_path) {
    GError* error = nullptr;
    GTlsCertificate* certificate = g_tls_certificate_new_from_file(cert_path, &error);
    if (!certificate) {
      std::fprintf(stderr, "cannot read the certificate: %s\n", error->message);
      return 1;
    }
    for (const auto& host : hosts)
      webkit_web_context_allow_tls_certificate_for_host(context, certificate, host.c_str());
    g_object_unref(certificate);
  }
  if (cache) {
    webkit_web_context_set_cache_model(context, std::strcmp(cache, "document") == 0
                                                    ? WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER
                                                    : WEBKIT_CACHE_MODEL_WEB_BROWSER);
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "floor");
  gtk_window_set_default_size(GTK_WINDOW(window), 1320, 840);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  if (acceleration) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     std::strcmp(acceleration, "never") == 0
                                                         ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
                                                         : WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
