// What the window shell tells the program about a navigation, a response or a failed load of a
// window's page, and the verdict it takes back; the shell alone acts on the engine's decision.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/url/url.hpp"

namespace morvellan::platform {

// How the engine says a navigation came about.
enum class NavigationType { link_clicked, form_submitted, back_forward, reload, form_resubmitted, other };

struct NavigationFacts {
  Url url;
  // Whether the page itself navigates rather than a frame in it, where the engine tells. Its
  // navigation decisions don't (frames look like the page there): nullopt. The page guard tells
  // them apart by the request's fetch destination and reports only the page's own (true).
  std::optional<bool> main_frame;
  bool user_gesture = false;
  // A request for another window (target="_blank" on a link or form). window.open asks nothing.
  bool new_window = false;
  NavigationType type = NavigationType::other;
  // Whether the shell can say who started it (`initiator` below); false: no claim either way.
  bool initiator_known = false;
  // The starting document's address or origin, from the request's Referer as the engine set it
  // (a page can shorten it or leave it out, never change it); nullopt: nobody named.
  std::optional<Url> initiator;
};

enum class NavigationDecision { allow, cancel };

struct ResponseFacts {
  // nullopt: the engine's address of the response doesn't parse.
  std::optional<Url> url;
  // The document of the window's page itself, not of a frame in it.
  bool main_frame = false;
  std::string mime_type;
  // Content-Disposition says "attachment"; with the file name it suggests, if any.
  bool attachment = false;
  std::optional<std::string> suggested_name;
  bool engine_can_show = false;  // the web view can show the MIME type
};

enum class ResponseDecision { show, download, refuse };

// How a download of a window's page came about, as far as the engine tells: it names neither the
// frame nor the document that started it, but the request carries what the engine set itself
// (pages can't set these headers).
struct DownloadFacts {
  // nullopt: the engine's address of the download doesn't parse.
  std::optional<Url> url;
  // The request's Referer: the address, or only the origin, of the document that started the
  // navigation that became the download. A page can shorten it or leave it out, never change it.
  std::optional<Url> referrer;
  // The request's Sec-Fetch-Site as the engine set it: "none" for a load the client itself
  // started, else "same-origin", "same-site" or "cross-site" from the starting document's origin
  // to the download's; empty where the request has none (blob: and data: addresses).
  std::string fetch_site;
  // The request's Sec-Fetch-Dest: "document" for the window's own page, "iframe" or "frame" for
  // a frame's; empty where the request has none (download links, blob: and data: addresses).
  std::string fetch_dest;
  // The navigation that became the download came with a user gesture: a click or key press, or
  // script run within about a second of one. The engine lends it to script in any frame of the
  // page that the clicked document reaches with postMessage in that time, not only to its own.
  bool user_gesture = false;
};

enum class DownloadDecision { allow, refuse };

// Why a load of the window's page failed, as far as the window can tell.
enum class LoadFailureCause {
  // The address never reached a server or no answer came: name resolution, connection refused
  // or reset, time-out, no route, a connection closed before any answer.
  network,
  // The server's certificate was refused (wrong name, expired, unknown issuer).
  tls,
  // Anything else: the engine refused or couldn't show it.
  other,
};

// A load of the window's page that failed for a reason other than being stopped on purpose.
struct LoadFailureFacts {
  Url url;
  // The web view had nothing to show the address with (no handler for its scheme).
  bool cannot_show = false;
  LoadFailureCause cause = LoadFailureCause::other;
  // The desktop's network monitor said no network was available when the load failed.
  bool offline = false;
};

// `handled`: something other than the web view took the address, so no error page replaces it.
// `own_page`: the client's own page at the verdict's address replaces the engine's error page.
enum class LoadFailureDecision { error_page, handled, own_page };

struct LoadFailureVerdict {
  LoadFailureDecision decision = LoadFailureDecision::error_page;
  std::string page;  // own_page: the address to show instead
};

// Why a window's web process ended without the client asking for it.
enum class WebProcessEndReason { crashed, exceeded_memory_limit };

struct WebProcessEndFacts {
  WebProcessEndReason reason = WebProcessEndReason::crashed;
  // The address the window showed or was loading when its page went; nullopt: none yet.
  std::optional<Url> url;
  // When the window heard of it.
  std::chrono::steady_clock::time_point at;
};

// `reload`: the window loads its address again (zoom, badge and history stay, they live in the
// window); `show_page`: the verdict's page shows instead.
enum class WebProcessEndDecision { reload, show_page };

struct WebProcessEndVerdict {
  WebProcessEndDecision decision = WebProcessEndDecision::reload;
  std::string page;  // show_page: the address to show
};

// A download the web view asks to start: its address and the destination it proposes.
struct DownloadRequest {
  std::string url;
  std::string suggested_path;  // absolute path, may be empty
};

// A download that ended: where the file is (if anywhere) and whether it succeeded.
struct DownloadResult {
  std::string url;
  std::optional<std::string> path;
  bool succeeded = false;
};

// What the program attaches to a window; all called on the UI thread. A handler left empty
// leaves the choice to the web view.
struct WindowHandlers {
  // Navigations of the window's page the engine asks about: each that the page guard can't have
  // checked yet (every one while no guard watches the page, frames included; new-window requests).
  // Also told of each request for the page's own document the guard stopped; that verdict
  // changes nothing, the load has already failed.
  std::function<NavigationDecision(const NavigationFacts&)> navigation;
  // The response to a navigation of the page or of a frame in it, before anything is shown.
  std::function<ResponseDecision(const ResponseFacts&)> response;
  // A load of the page that failed (not one stopped on purpose): what shows instead.
  std::function<LoadFailureVerdict(const LoadFailureFacts&)> load_failed;
  // The window's web process ended unasked (a crash, too much memory): what the window shows now.
  // Without a handler the view stays blank.
  std::function<WebProcessEndVerdict(const WebProcessEndFacts&)> web_process_ended;
  // A download that starts, before anything is written: a refused one ends there, silently.
  std::function<DownloadDecision(const DownloadFacts&)> download_started;
  // Returns the destination path to use; nullopt keeps the proposed one.
  std::function<std::optional<std::string>(const DownloadRequest&)> download_requested;
  std::function<void(const DownloadResult&)> download_finished;
};

}  // namespace morvellan::platform
