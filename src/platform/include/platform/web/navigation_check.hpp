// The window shell's checks on navigations of a window's own page, on the UI side. Navigations of
// frames look like the page's own here; the page guard in the web process tells them apart and
// stops the page's requests for refused addresses before they leave (page_guard.hpp).
#pragma once

#include "platform/shell/window.hpp"
#include "platform/url/url.hpp"

typedef struct _WebKitResponsePolicyDecision WebKitResponsePolicyDecision;

namespace morvellan::platform {

// Hears the page guard of `gorunum`'s web processes: each address it stopped goes through the
// window's navigation filter, which hands it to the desktop. `isleyiciler` outlives the view.
void connect_navigation_check(WebKitWebView* view, const WindowHandlers* handlers);

// A navigation action of the page or of a frame in it. While the guard watches the page nothing
// is cancelled here; without a guard every navigation goes through the filter, frames included,
// so a refused address is never loaded even where a frame then can't show it.
NavigationDecision navigation_action_decision(WebKitWebView* view, const WindowHandlers& handlers,
                                              const Url& target);

// The response to a document request of the page itself, the last check before it is shown:
// true when the filter refuses its address (the caller ignores the decision).
bool main_frame_response_refused(const WindowHandlers& handlers, WebKitResponsePolicyDecision* decision);

// A failed load of the page: true when no error page may replace it. Loads the guard stopped
// fail on purpose; "mailto", "tel" and "sms" addresses, which the web view can't show, go to the
// desktop instead, as the system web view of the other platform does.
bool load_error_suppressed(const WindowHandlers& handlers, const char* uri, const GError* error);

}  // namespace morvellan::platform
