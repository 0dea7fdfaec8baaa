// The floor of the benchmarks: one GTK 3 window with one WebKitGTK web view that loads one
// address and does nothing else. It trusts the test certificate the way the client does.
//
//   morvellan_floor [--certificate PEM --host H [--host H…]] [--acceleration never|always]
//                   [--cache document|browser] [--echo-scheme NAME] [--spare-view] [--sandbox]
//                   [--start-page FILE] URL
//
// Without the options it runs on the engine's defaults; the options exist so the benchmarks can
// weigh one web-view setting at a time against that default.
//
// --echo-scheme registers a URI scheme whose handler answers every request at once, on the UI
// thread, with the same small JSON body: the engine's own cost of a page -> UI process -> page
// round trip, the floor of the client's bridge. It is secure (an https page may fetch it) and
// answers any origin.
//
// --spare-view keeps what the client keeps for its next window, the engine's plainest way: one
// more web view on an empty page (so one more web process), made 15 s after the start and 15 s
// after a window took it; Ctrl+N opens URL in a new window in it. It is the floor of the client's
// Ctrl+N and of its idle with a spare.
//
// --sandbox runs web processes in the engine's sandbox, as the client does: the engine's own cost
// of starting a sandboxed web process.
//
// --start-page opens the first window on FILE, served at once from memory under a scheme of its
// own, as the client opens on its embedded start page; the page's own script moves on to URL.
// It is the engine's own cost of a start page before the panel: a first document of its own.
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char echo_body[] = R"({"tamam":null})";

// Answers `request` with `body` from memory; the response takes `headers` when given.
void answer_from_memory(WebKitURISchemeRequest* request, GBytes* body, const char* content_type,
                        SoupMessageHeaders* headers = nullptr) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, g_bytes_get_size(body));
  webkit_uri_scheme_response_set_content_type(response, content_type);
  if (headers) webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// As cheap as the engine allows: one response object over static bytes, the one header a
// cross-origin fetch needs to read it, no parsing, no copies.
void answer_echo(WebKitURISchemeRequest* request, gpointer) {
  static GBytes* const body = g_bytes_new_static(echo_body, sizeof echo_body - 1);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  answer_from_memory(request, body, "application/json", headers);
}

constexpr char start_scheme[] = "floor-start";

// The start page's bytes, answered for any address of the start scheme.
void answer_start_page(WebKitURISchemeRequest* request, gpointer page) {
  answer_from_memory(request, static_cast<GBytes*>(page), "text/html");
}

struct Floor {
  WebKitWebContext* context = nullptr;
  const char* url = nullptr;
  std::string first_url;  // the start page's address when there is one
  const char* acceleration = nullptr;
  WebKitWebView* spare = nullptr;  // owned (a floating reference sunk at creation)
  bool spare_ready = false;
  int windows = 0;
};

GtkWidget* new_view(Floor& floor) {
  GtkWidget* view = webkit_web_view_new_with_context(floor.context);
  if (floor.acceleration) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     std::strcmp(floor.acceleration, "never") == 0
                                                         ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
                                                         : WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  }
  return view;
}

void on_spare_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<Floor*>(data)->spare_ready = true;
}

void schedule_spare(Floor& floor) {
  g_timeout_add_seconds_full(
      G_PRIORITY_LOW, 15,
      [](gpointer data) -> gboolean {
        auto& floor = *static_cast<Floor*>(data);
        floor.spare = WEBKIT_WEB_VIEW(g_object_ref_sink(new_view(floor)));
        floor.spare_ready = false;
        g_signal_connect(floor.spare, "load-changed", G_CALLBACK(on_spare_load_changed), &floor);
        webkit_web_view_load_uri(floor.spare, "about:blank");
        return G_SOURCE_REMOVE;
      },
      &floor, nullptr);
}

void open_window(Floor& floor, bool first);

gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  if ((event->state & GDK_CONTROL_MASK) && (event->keyval == GDK_KEY_n || event->keyval == GDK_KEY_N)) {
    open_window(*static_cast<Floor*>(data), false);
    return TRUE;
  }
  return FALSE;
}

void open_window(Floor& floor, bool first) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "floor");
  // Named as the client names its windows, so the benchmark finds the first one the same way.
  const std::string role = first ? "main" : "p-" + std::to_string(floor.windows);
  gtk_window_set_role(GTK_WINDOW(window), role.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), 1320, 840);
  ++floor.windows;
  GtkWidget* view = nullptr;
  if (floor.spare && floor.spare_ready) {
    view = GTK_WIDGET(floor.spare);
    g_signal_handlers_disconnect_by_data(view, &floor);
    floor.spare = nullptr;
    gtk_container_add(GTK_CONTAINER(window), view);
    g_object_unref(view);  // the window holds it now
    schedule_spare(floor);
  } else {
    view = new_view(floor);
    gtk_container_add(GTK_CONTAINER(window), view);
  }
  if (first) {
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_signal_connect(window, "key-press-event", G_CALLBACK(on_key), &floor);
  }
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view),
                           first && !floor.first_url.empty() ? floor.first_url.c_str() : floor.url);
  gtk_widget_show_all(window);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);

  const char* cert_path = nullptr;
  const char* url = nullptr;
  const char* acceleration = nullptr;
  const char* cache = nullptr;
  const char* echo_scheme = nullptr;
  bool spare_view = false;
  bool sandbox = false;
  const char* start_page = nullptr;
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
    else if (auto e = value("--echo-scheme"))
      echo_scheme = e;
    else if (std::strcmp(argv[i], "--spare-view") == 0)
      spare_view = true;
    else if (std::strcmp(argv[i], "--sandbox") == 0)
      sandbox = true;
    else if (auto f = value("--start-page"))
      start_page = f;
    else
      url = argv[i];
  }
  if (!url) {
    std::fprintf(stderr, "usage: %s [--certificate PEM --host H…] URL\n", argv[0]);
    return 2;
  }

  WebKitWebContext* context = webkit_web_context_get_default();
  if (sandbox) webkit_web_context_set_sandbox_enabled(context, TRUE);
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
  if (echo_scheme) {
    // Secure, or an https page's fetch is blocked as mixed content; CORS-enabled, so a page of
    // another origin may read the answer.
    auto* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, echo_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, echo_scheme);
    webkit_web_context_register_uri_scheme(context, echo_scheme, answer_echo, nullptr, nullptr);
  }

  Floor floor{.context = context, .url = url, .acceleration = acceleration};
  if (start_page) {
    gchar* contents = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    if (!g_file_get_contents(start_page, &contents, &length, &error)) {
      std::fprintf(stderr, "cannot read the start page: %s\n", error->message);
      g_error_free(error);
      return 1;
    }
    webkit_web_context_register_uri_scheme(context, start_scheme, answer_start_page,
                                           g_bytes_new_take(contents, length),
                                           reinterpret_cast<GDestroyNotify>(g_bytes_unref));
    floor.first_url = std::string(start_scheme) + "://start/index.html";
  }
  open_window(floor, true);
  if (spare_view) schedule_spare(floor);
  gtk_main();
  return 0;
}
