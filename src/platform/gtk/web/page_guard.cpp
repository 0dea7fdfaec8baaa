#include "gtk/web/page_guard.hpp"

#include <webkit2/webkit-web-extension.h>

#include <string>

#include "gtk/web/empty_page_guard.hpp"

namespace morvellan::platform {
namespace {

MainFramePolicy allows_;

std::optional<std::string_view> optional_text(const char* text) {
  if (!text) return std::nullopt;
  return std::string_view(text);
}

void notify_view(WebKitWebPage* page, const char* name, GVariant* param) {
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(name, param), nullptr, nullptr, nullptr);
}

// Runs for every request of the page and its frames, before it is handed to the network.
gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse* redirect_response,
                         gpointer) {
  const char* uri = webkit_uri_request_get_uri(request);
  if (!uri) return FALSE;
  auto* headers = webkit_uri_request_get_http_headers(request);
  const auto fetch_dest =
      optional_text(headers ? soup_message_headers_get_one(headers, "Sec-Fetch-Dest") : nullptr);
  const auto previous =
      optional_text(redirect_response ? webkit_uri_response_get_uri(redirect_response) : nullptr);
  if (!is_main_frame_document(fetch_dest, uri, previous, optional_text(webkit_web_page_get_uri(page))))
    return FALSE;

  const auto url = parse_url(uri);
  if (url && allows_(*url)) return FALSE;
  // With who asked for it: the Referer the engine set (empty where it set none).
  const char* referrer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  if (url)
    notify_view(page, kBlockedUrlMessage,
                g_variant_new("(ss)", std::string(url->href()).c_str(), referrer ? referrer : ""));
  // Cancelling outright (returning TRUE) would make the engine commit an empty document over the
  // page; a request it can't serve fails the load instead and leaves the page as it was.
  webkit_uri_request_set_uri(request, (std::string(kBlockScheme) + ":").c_str());
  return FALSE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
  guard_empty_page(page);
  notify_view(page, kGuardReadyMessage, nullptr);
}

// The values the UI process handed over with set_web_extension_data, from the user data of the
// module's entry point; empty when there is none or it has another form.
PageGuardData read_web_extension_data(const GVariant* user_data) {
  PageGuardData data;
  // The engine hands the value over as const; GLib's readers take it without const and don't change it.
  auto* variant = const_cast<GVariant*>(user_data);
  if (!variant || !g_variant_is_of_type(variant, G_VARIANT_TYPE("a{ss}"))) return data;
  GVariantIter iter;
  g_variant_iter_init(&iter, variant);
  const char* key = nullptr;
  const char* value = nullptr;
  while (g_variant_iter_next(&iter, "{&s&s}", &key, &value)) data.emplace(key, value);
  return data;
}

// Watches every page of this web process.
void install_page_guard(WebKitWebExtension* extension, MainFramePolicy allows) {
  allows_ = std::move(allows);
  install_empty_page_guard();
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}

}  // namespace

}  // namespace morvellan::platform

// The module's entry point, which the engine calls in every web process it starts.
extern "C" __attribute__((visibility("default"))) void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* user_data) {
  using namespace morvellan::platform;
  install_page_guard(extension, page_guard_policy(read_web_extension_data(user_data)));
}
