// The window shell's side of the navigation checks of a window's page: it gathers the facts of
// the engine's decisions and failed loads and asks the window's handlers. Navigations of frames
// look like the page's own here; the page guard in the web process tells them apart and stops the
// page's requests for refused addresses before they leave (page_guard.hpp).
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string_view>

#include "platform/url/url.hpp"
#include "platform/web/policy.hpp"

namespace morvellan::platform {

// Hears whether a page guard watches `view`'s page: its guard says so once its web process is up
// (which may be before the view has a window), and the word goes with the process.
void watch_page_guard(WebKitWebView* view);

// Hears the page guard of `view`'s web processes: each address it stopped is told to the
// window's navigation handler. The connection holds `handlers` as long as the view has it.
void connect_navigation_check(WebKitWebView* view, std::shared_ptr<const WindowHandlers> handlers);

// The facts of a navigation action the engine asks about, whose address parsed as `target`.
NavigationFacts navigation_facts(WebKitNavigationAction* action, const Url& target, bool new_window);

// A navigation action of the page or of a frame in it. While the guard watches the page no
// navigation is asked about here (the guard asks in the web process, where frames can be told
// apart); without a guard every navigation goes to the handler, frames included, so a refused
// address is never loaded even where a frame then can't show it. New-window requests never reach
// the guard and always go to the handler.
NavigationDecision navigation_action_decision(WebKitWebView* view, const WindowHandlers& handlers,
                                              const NavigationFacts& facts);

// The facts of the response to a navigation of the page or of a frame in it.
ResponseFacts response_facts(WebKitResponsePolicyDecision* decision);

// A failed load of the page: what shows instead. Loads the guard stopped fail on purpose and
// show nothing; any other failure is told to the window's load_failed handler with its cause
// (`error` null: a certificate refused) and whether the desktop has a network at all.
LoadFailureVerdict failed_load_verdict(const WindowHandlers& handlers, const char* uri, const GError* error);

}  // namespace morvellan::platform
