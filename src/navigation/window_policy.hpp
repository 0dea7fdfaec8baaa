// The panel windows' policy over what the window shell reports: navigations, responses and failed
// loads of their pages, and the addresses that go to the desktop instead.
#pragma once

#include <functional>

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

// What becomes of a failed load of the page: an address the web view has nothing to show with,
// whose scheme only another program can show, goes to the desktop; an address the page may not
// load at all leaves the page as it was, with no error page; other failures get the error page.
enum class FailedLoadOutcome { error_page, keep_page, hand_to_desktop };
FailedLoadOutcome decide_failed_load(const platform::LoadFailureFacts& facts, const PanelHosts& hosts);

// Hands an address to the desktop's default handler for its scheme.
using DesktopHandOver = std::function<void(const platform::Url&)>;

// Attaches the policy to a window's handlers: the navigation, response and failed-load verdicts,
// with `hand_over` called for each address refused to the page that goes to the desktop instead
// (none when empty). UI thread.
void attach_window_policy(platform::WindowHandlers& handlers, const PanelHosts& hosts,
                          DesktopHandOver hand_over);

}  // namespace morvellan
