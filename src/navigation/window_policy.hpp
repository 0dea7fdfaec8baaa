// The panel windows' policy over what the window shell reports: navigations, responses and failed
// loads of their pages, and the addresses that go to the desktop instead.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "navigation/panel_address.hpp"
#include "navigation/program_config.hpp"
#include "platform/shell/window.hpp"
#include "platform/web/policy.hpp"

namespace morvellan {

// The verdict on a navigation of a window's page: the page-document rule where the shell knows the
// page itself navigates, the navigation filter where it may be a frame (frames are left alone
// otherwise). A request for another window is let through: nothing opens for it, as the window
// shell builds no window on it (and the page stand-ins take the links that would ask first).
// Pure; any thread.
NavigationOutcome decide_window_navigation(const platform::NavigationFacts& facts, const PanelHosts& hosts);

// A window's page moved to a web address outside the panel goes to the desktop. Where a frame of
// another origin (or a document that names nobody) moved it, that needs a user gesture, and such
// openings come at most one per kForeignOpeningSpan per window: a frame can't keep handing the
// browser addresses once it has had one click.
inline constexpr std::chrono::seconds kForeignOpeningSpan{5};

// Whether the navigation was started by a document of the panel or by one of the client's own
// embedded pages, as its initiator names it. A shell that can't tell counts as the panel's.
bool started_by_panel(const platform::NavigationFacts& facts, const PanelHosts& hosts);

// Whether an outside address the window's page was refused, which a document other than the
// panel's asked for, goes to the desktop at `now`, the previous such opening of the window (if
// any) having been at `previous`. Pure; any thread.
bool may_open_for_foreign_document(bool user_gesture,
                                   std::optional<std::chrono::steady_clock::time_point> previous,
                                   std::chrono::steady_clock::time_point now);

// What the client's own failure page says went wrong (its "tur" parameter).
enum class FailureKind { offline, unreachable, insecure, crashed };

// The address of the client's own failure page, on the local asset host, saying `kind` for the
// address `failed` ("tur" and "adres" in its query). The page goes on to `failed` only when it is
// a page of the panel origin; it treats its query as anyone's.
std::string failure_page_url(FailureKind kind, const platform::Url& failed, const PanelHosts& hosts);

// What becomes of a failed load of the page: an address the web view has nothing to show with,
// whose scheme only another program can show, goes to the desktop; an address the page may not
// load at all leaves the page as it was, with no error page; a panel page the network didn't
// bring gets the failure page (offline when the desktop has no network), a panel page whose
// certificate was refused its own failure page with no way past it; other failures get the
// engine's error page.
enum class FailedLoadOutcome { error_page, keep_page, hand_to_desktop, failure_page };
struct FailedLoad {
  FailedLoadOutcome outcome = FailedLoadOutcome::error_page;
  FailureKind kind = FailureKind::unreachable;  // failure_page only
};
FailedLoad decide_failed_load(const platform::LoadFailureFacts& facts, const PanelHosts& hosts);

// A web process that ended unasked twice within this span shows the crash page the second time.
inline constexpr std::chrono::seconds kRepeatedCrashSpan{30};

// What a window does when its web process ended unasked at `now`, the previous time (if any)
// being `previous`: load its address again, or show the crash page when the previous end was
// no longer ago than kRepeatedCrashSpan (a page that brings its process down at once would
// otherwise be reloaded for ever). Pure; any thread.
enum class WebProcessEndOutcome { reload, crash_page };
WebProcessEndOutcome decide_web_process_end(std::optional<std::chrono::steady_clock::time_point> previous,
                                            std::chrono::steady_clock::time_point now);

// Hands an address to the desktop's default handler for its scheme.
using DesktopHandOver = std::function<void(const platform::Url&)>;

// Attaches the policy to a window's handlers: the navigation, response, failed-load and ended
// web process verdicts (the last with the window's own memory of its previous crash),
// with `hand_over` called for each address refused to the page that goes to the desktop instead
// (none when empty). UI thread.
void attach_window_policy(platform::WindowHandlers& handlers, const PanelHosts& hosts,
                          DesktopHandOver hand_over);

}  // namespace morvellan
