/*
 * Applies a window's navigation handler to a web view, sharing the work with a guard that reports
 * by user messages. Once the guard's ready message has marked the view, navigation_action_decision
 * lets requests through, and the handler hears of blocked addresses by message instead. Main-frame
 * responses go to the handler with or without the mark. The signal keeps the bare handlers
 * pointer, which must stay valid while the view can emit it.
 */
#include "platform/web/navigation_check.hpp"

#include <webkit2/webkit2.h>

#include <array>
#include <string_view>

#include "platform/web/page_guard.hpp"

namespace morvellan::platform {
namespace {

constexpr const char* kGuardMark = "morvellan-bekci-var";

// TRUE means the message was dealt with, which includes one whose parameter is missing or not a
// string; FALSE leaves an unknown name to other handlers.
gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
  const auto* handlers = static_cast<const WindowHandlers*>(data);
  const std::string_view name = webkit_user_message_get_name(message);
  if (name == kGuardReadyMessage) {
    g_object_set_data(G_OBJECT(view), kGuardMark, GINT_TO_POINTER(1));
    return TRUE;
  }
  if (name != kBlockedUrlMessage) return FALSE;
  GVariant* param = webkit_user_message_get_parameters(message);
  if (!param || !g_variant_is_of_type(param, G_VARIANT_TYPE_STRING)) return TRUE;
  auto url = parse_url(g_variant_get_string(param, nullptr));
  if (url && handlers->navigation) handlers->navigation(*url);
  return TRUE;
}

}  // namespace

void connect_navigation_check(WebKitWebView* view, const WindowHandlers* handlers) {
  g_signal_connect(view, "user-message-received", G_CALLBACK(on_user_message),
                   const_cast<WindowHandlers*>(handlers));
}

NavigationDecision navigation_action_decision(WebKitWebView* view, const WindowHandlers& handlers,
                                              const Url& target) {
  if (g_object_get_data(G_OBJECT(view), kGuardMark) || !handlers.navigation) return NavigationDecision::allow;
  return handlers.navigation(target);
}

bool main_frame_response_refused(const WindowHandlers& handlers, WebKitResponsePolicyDecision* decision) {
  if (!handlers.navigation || !webkit_response_policy_decision_is_main_frame_main_resource(decision))
    return false;
  const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
  auto url = parse_url(uri ? uri : "");
  // A missing or unparsable address counts as refused, without asking the handler.
  return !url || handlers.navigation(*url) == NavigationDecision::cancel;
}

bool load_error_suppressed(const WindowHandlers& handlers, const char* uri, const GError* error) {
  auto url = parse_url(uri ? uri : "");
  if (!url) return false;
  // Tested before the error code, so an address with this scheme is suppressed whatever the error
  // was.
  if (url->scheme() == kBlockScheme) return true;
  constexpr std::array<std::string_view, 3> desktop_schemes{"mailto", "tel", "sms"};
  if (!g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI)) return false;
  for (std::string_view scheme : desktop_schemes) {
    if (url->scheme() != scheme) continue;
    if (handlers.open_externally) handlers.open_externally(*url);
    // Suppressed even when no open_externally handler is set.
    return true;
  }
  return false;
}

}  // namespace morvellan::platform
