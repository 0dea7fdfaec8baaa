// The page guard in the web process (page_guard.cpp, the module's own) and the UI process agree on
// these: what it tells a page's view, and which requests are the page's own document.
#pragma once

#include <optional>
#include <string_view>

#include "platform/web/page_guard.hpp"

namespace morvellan::platform {

// Messages of the guard to a page's view. The first, once per page and web process, says the
// guard watches that page; the second names an address it stopped (parameter "(ss)": the
// serialisation, and the request's Referer or "" where it has none).
inline constexpr const char* kGuardReadyMessage = "morvellan-guard-ready";
inline constexpr const char* kBlockedUrlMessage = "morvellan-blocked-url";
// The guard stopped an empty document that would have replaced the page (empty_page_guard.hpp).
// Stopped that way, the page's frame waits for a load until one fails or commits: the view starts
// one that fails (an address of kBlockScheme), and refuses empty documents until then.
inline constexpr const char* kEmptyPageRefusedMessage = "morvellan-empty-page-refused";
// A stopped request is pointed at this scheme, which nothing serves: the load fails without
// touching the network and the page that made it stays.
inline constexpr std::string_view kBlockScheme = "morvellan-engel";

// Whether a request loads the document of the page itself rather than of a frame in it. The
// engine marks every navigation request with its fetch destination before the request is handed
// on: "document" for the page, "iframe", "frame", "object" or "embed" for frames; pages can't set
// that header. A request without one counts as the page's when it asks for the address the page
// is loading (or is the next hop of a redirect from it).
inline bool is_main_frame_document(std::optional<std::string_view> fetch_dest, std::string_view url,
                                   std::optional<std::string_view> redirect_response,
                                   std::optional<std::string_view> page_url) {
  if (fetch_dest) return *fetch_dest == "document";
  if (!page_url) return false;
  return url == *page_url || (redirect_response && *redirect_response == *page_url);
}

}  // namespace morvellan::platform
