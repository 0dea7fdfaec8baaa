// The engine's navigate events (its Navigation API), which the empty-page guard in the web process
// hears to know which navigations of a window's page its own documents started.
#pragma once

#include <webkit2/webkit2.h>

namespace morvellan::platform {

// Turns the engine's navigate events on for `view`'s pages, before its first load. Where the
// engine has none, the guard counts no empty document as the page's own: the page then can't
// empty itself either, and no frame can empty it.
void enable_navigate_events(WebKitWebView* view);

}  // namespace morvellan::platform
