#include "gtk/web/asset_scheme.hpp"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include "gtk/core/gobject.hpp"

namespace morvellan::platform {

namespace {

// The page's own background (ui/index.html), so the window shows no white before it paints.
constexpr GdkRGBA page_background{0x0b / 255.0, 0x2e / 255.0, 0x30 / 255.0, 1.0};
constexpr GdkRGBA engine_background{1.0, 1.0, 1.0, 1.0};

struct SchemeData {
  std::span<const Asset> table;
  std::string host;
};

void respond(WebKitURISchemeRequest* request, int status, const char* reason, std::string_view mime_type,
             std::string body) {
  auto* copy = new std::string(std::move(body));
  GBytesPtr bytes(g_bytes_new_with_free_func(copy->data(), copy->size(), delete_as<std::string>, copy));
  auto stream = GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  const auto size = static_cast<gint64>(g_bytes_get_size(bytes.get()));
  auto response = GRef<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), status, reason);
  webkit_uri_scheme_response_set_content_type(response.get(), std::string(mime_type).c_str());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Every request is finished here on every path; an unfinished one leaves the load hanging.
void handle_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& scheme = *static_cast<const SchemeData*>(data);
  const char* url = webkit_uri_scheme_request_get_uri(request);
  const Asset* asset = url ? find_asset(scheme.table, scheme.host, url) : nullptr;
  if (!asset) {
    respond(request, 404, "Not Found", "text/plain; charset=utf-8", {});
    return;
  }
  auto body = brotli_decode(asset->brotli);
  if (!body) {
    GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_INVALID_DATA, "%s", body.error().message.c_str()));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  respond(request, 200, "OK", asset->mime_type, std::move(*body));
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* url = webkit_web_view_get_uri(view);
  // A page without a background of its own shows the view's colour: give other pages the
  // engine's usual white.
  const GdkRGBA color = url && is_local_asset_url(url) ? page_background : engine_background;
  webkit_web_view_set_background_color(view, &color);
}

// Until the web process has painted its first frame the view draws nothing, and the window's
// light theme colour shows through: paint the view's background colour underneath.
gboolean draw_background(GtkWidget* view, cairo_t* cr, gpointer) {
  GdkRGBA color;
  webkit_web_view_get_background_color(WEBKIT_WEB_VIEW(view), &color);
  gdk_cairo_set_source_rgba(cr, &color);
  cairo_paint(cr);
  return FALSE;
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, std::string host, std::span<const Asset> table) {
  const std::string name(asset_scheme);
  webkit_web_context_register_uri_scheme(context, name.c_str(), handle_request,
                                         new SchemeData{table, std::move(host)}, delete_as<SchemeData>);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure: the start page is a secure context like the https panel. Local: remote pages can
  // neither read, frame nor open the embedded pages (a framed start page would be a local page
  // inside someone else's).
  webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
  webkit_security_manager_register_uri_scheme_as_local(security, name.c_str());
}

void prepare_local_page_view(WebKitWebView* view) {
  webkit_web_view_set_background_color(view, &page_background);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(view, "draw", G_CALLBACK(draw_background), nullptr);
}

}  // namespace morvellan::platform
