#include "gtk/web/navigation_check.hpp"

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "gtk/core/gobject.hpp"
#include "gtk/web/downloads.hpp"
#include "gtk/web/page_guard.hpp"
#include "platform/web/content_disposition.hpp"

namespace morvellan::platform {
namespace {

constexpr const char* kGuardMark = "morvellan-guard-present";
// Set while the page's frame waits after the guard stopped an empty document (page_guard.hpp).
constexpr const char* kWaitMark = "morvellan-frame-waits";

// Ends the wait of the page's frame with a load that fails, unless something ended it meanwhile.
// Started from the main loop, not from within the engine's signal that found the wait.
void end_frame_wait(WebKitWebView* view) {
  auto* weak = g_new0(GWeakRef, 1);
  g_weak_ref_init(weak, view);
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        if (auto* waiting = static_cast<WebKitWebView*>(g_weak_ref_get(static_cast<GWeakRef*>(data)))) {
          if (g_object_get_data(G_OBJECT(waiting), kWaitMark))
            webkit_web_view_load_uri(waiting, (std::string(kBlockScheme) + ":").c_str());
          g_object_unref(waiting);
        }
        return G_SOURCE_REMOVE;
      },
      weak,
      [](gpointer data) {
        g_weak_ref_clear(static_cast<GWeakRef*>(data));
        g_free(data);
      });
}

gboolean on_guard_message(WebKitWebView* view, WebKitUserMessage* message, gpointer) {
  const std::string_view name = webkit_user_message_get_name(message);
  if (name == kGuardReadyMessage) {
    g_object_set_data(G_OBJECT(view), kGuardMark, GINT_TO_POINTER(1));
    return TRUE;
  }
  if (name == kEmptyPageRefusedMessage) {
    g_object_set_data(G_OBJECT(view), kWaitMark, GINT_TO_POINTER(1));
    end_frame_wait(view);
    return TRUE;
  }
  return FALSE;
}

// A load of the page that failed or committed ends the frame's wait.
gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, const char*, GError*, gpointer) {
  g_object_set_data(G_OBJECT(view), kWaitMark, nullptr);
  return FALSE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) g_object_set_data(G_OBJECT(view), kWaitMark, nullptr);
}

gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
  const auto& handlers = owner_of<const WindowHandlers>(data);
  if (std::string_view(webkit_user_message_get_name(message)) != kBlockedUrlMessage) return FALSE;
  GVariant* param = webkit_user_message_get_parameters(message);
  if (!param || !g_variant_is_of_type(param, G_VARIANT_TYPE("(ss)"))) return TRUE;
  const char* uri = nullptr;
  const char* referrer = nullptr;
  g_variant_get(param, "(&s&s)", &uri, &referrer);
  auto url = parse_url(uri);
  if (!url || !handlers.navigation) return TRUE;
  // The guard reports only requests for the page's own document, with who asked; whether a user
  // gesture led to it the engine told this process when it asked about the navigation.
  handlers.navigation(NavigationFacts{.url = *url,
                                      .main_frame = true,
                                      .user_gesture = take_user_gesture(view, uri),
                                      .initiator_known = true,
                                      .initiator = parse_url(referrer)});
  return TRUE;
}

NavigationType navigation_type(WebKitNavigationType type) {
  switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
      return NavigationType::link_clicked;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
      return NavigationType::form_submitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
      return NavigationType::back_forward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
      return NavigationType::reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      return NavigationType::form_resubmitted;
    case WEBKIT_NAVIGATION_TYPE_OTHER:
      break;
  }
  return NavigationType::other;
}

// The mark says the guard watches the page in the view's current web process. A process that
// ended took its guard with it; the one that replaces it reports anew once its guard is in place,
// and until then the window's navigations are all asked about here.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) {
  g_object_set_data(G_OBJECT(view), kGuardMark, nullptr);
  g_object_set_data(G_OBJECT(view), kWaitMark, nullptr);
}

}  // namespace

void watch_page_guard(WebKitWebView* view) {
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
  g_signal_connect(view, "user-message-received", G_CALLBACK(on_guard_message), nullptr);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

void connect_navigation_check(WebKitWebView* view, std::shared_ptr<const WindowHandlers> handlers) {
  connect_owned(view, "user-message-received", G_CALLBACK(on_user_message), std::move(handlers));
}

NavigationFacts navigation_facts(WebKitNavigationAction* action, const Url& target, bool new_window) {
  // Navigation actions carry no main-frame flag: a frame's navigation looks like the page's.
  return NavigationFacts{.url = target,
                         .main_frame = std::nullopt,
                         .user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE,
                         .new_window = new_window,
                         .type = navigation_type(webkit_navigation_action_get_navigation_type(action))};
}

NavigationDecision navigation_action_decision(WebKitWebView* view, const WindowHandlers& handlers,
                                              const NavigationFacts& facts) {
  // While the frame waits, a move to an empty document may be another try of the same frame,
  // which would find the guard unable to see it: none goes on (a frame's own included), and the
  // wait is ended again should the move have replaced the load that was to end it.
  if (!facts.new_window && facts.url.scheme() == "about" && g_object_get_data(G_OBJECT(view), kWaitMark)) {
    end_frame_wait(view);
    return NavigationDecision::cancel;
  }
  if (!handlers.navigation) return NavigationDecision::allow;
  if (!facts.new_window && g_object_get_data(G_OBJECT(view), kGuardMark)) return NavigationDecision::allow;
  return handlers.navigation(facts);
}

ResponseFacts response_facts(WebKitResponsePolicyDecision* decision) {
  ResponseFacts facts;
  const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
  facts.url = parse_url(uri ? uri : "");
  facts.main_frame = webkit_response_policy_decision_is_main_frame_main_resource(decision);
  facts.engine_can_show = webkit_response_policy_decision_is_mime_type_supported(decision);
  auto* response = webkit_response_policy_decision_get_response(decision);
  if (const char* mime = webkit_uri_response_get_mime_type(response)) facts.mime_type = mime;
  if (auto* headers = webkit_uri_response_get_http_headers(response)) {
    if (const char* value = soup_message_headers_get_one(headers, "Content-Disposition"))
      facts.attachment = is_attachment_disposition(value);
    char* disposition = nullptr;
    GHashTable* params = nullptr;
    if (soup_message_headers_get_content_disposition(headers, &disposition, &params)) {
      GCharPtr owned_disposition(disposition);
      Handle<GHashTable, g_hash_table_destroy> owned_params(params);
      auto* name = params ? static_cast<const char*>(g_hash_table_lookup(params, "filename")) : nullptr;
      if (name && *name) facts.suggested_name = name;
    }
  }
  return facts;
}

namespace {

LoadFailureCause load_failure_cause(const GError* error) {
  // The engine passes the network library's own error domains through: resolver, I/O and TLS
  // errors arrive as they are, its own network errors under WEBKIT_NETWORK_ERROR.
  if (!error) return LoadFailureCause::tls;
  if (error->domain == G_TLS_ERROR) {
    // A connection that ended before or during the handshake says nothing about the server's
    // certificate (the TLS library reports a drop mid-handshake as "not TLS"): a retry may work.
    return error->code == G_TLS_ERROR_EOF || error->code == G_TLS_ERROR_NOT_TLS ? LoadFailureCause::network
                                                                                : LoadFailureCause::tls;
  }
  // The engine's own refusals come with no domain at all.
  if (error->domain == 0 || std::string_view(g_quark_to_string(error->domain)).empty())
    return LoadFailureCause::other;
  if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_PLUGIN_ERROR ||
      error->domain == WEBKIT_DOWNLOAD_ERROR)
    return LoadFailureCause::other;
  if (error->domain == WEBKIT_NETWORK_ERROR)
    return error->code == WEBKIT_NETWORK_ERROR_TRANSPORT || error->code == WEBKIT_NETWORK_ERROR_FAILED
               ? LoadFailureCause::network
               : LoadFailureCause::other;
  return LoadFailureCause::network;
}

}  // namespace

LoadFailureVerdict failed_load_verdict(const WindowHandlers& handlers, const char* uri, const GError* error) {
  auto url = parse_url(uri ? uri : "");
  if (!url) return {};
  if (url->scheme() == kBlockScheme) return {.decision = LoadFailureDecision::handled};
  if (!handlers.load_failed) return {};
  const LoadFailureFacts facts{
      .url = *url,
      .cannot_show =
          error && g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI),
      .cause = load_failure_cause(error),
      .offline = !g_network_monitor_get_network_available(g_network_monitor_get_default())};
  return handlers.load_failed(facts);
}

}  // namespace morvellan::platform
