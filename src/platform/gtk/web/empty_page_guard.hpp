// The empty-page guard of the web-process module: the window's page becomes an empty document
// ("about:" addresses, "about:blank" above all) only when a document of the page's own origin
// asked for it. A frame of another origin may move the whole window once the user has clicked in
// it; the engine asks the UI process about that navigation with nothing that names the frame (no
// Referer, no fetch metadata, no frame), and an empty document makes no request the guard could
// stop, so the unsaved page would be gone. The guard decides in the web process instead, where the
// page's provisional load and the engine's own navigate events can be seen.
#pragma once

#include <webkit2/webkit-web-extension.h>

#include <string_view>

namespace morvellan::platform {

// Whether a load of `target` into the window's page, which shows `shown`, needs the page's own
// document to have started it. Only empty documents do: every other address the page loads
// makes a request the page guard checks. A page that shows an empty document itself (a new
// view's first load, a page the panel emptied) has nothing to lose.
inline bool needs_own_start(std::string_view target, std::string_view shown) {
  return target.starts_with("about:") && !shown.starts_with("about:");
}

// Watches the documents of every page of this web process (once per process).
void install_empty_page_guard();

// Watches the provisional loads of `page`'s own document.
void guard_empty_page(WebKitWebPage* page);

}  // namespace morvellan::platform
