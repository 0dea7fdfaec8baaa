// The window shell's side of the navigation checks on Windows: WebView2 asks before every
// navigation of the page (NavigationStarting, redirects included) and of each frame
// (FrameNavigationStarting), and before a new window (NewWindowRequested); the facts go to the
// window's handlers and their verdicts back to the web view. Failed loads and ended web
// processes reach the handlers too.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "WebView2.h"
#include "platform/web/policy.hpp"

namespace morvellan::platform {

// The navigations a web view was asked about lately, for the downloads they may turn into: the
// download event names neither its frame nor its gesture. UI thread only.
class RecentNavigations {
 public:
  struct Entry {
    std::string uri;
    bool user_gesture = false;
    bool main_frame = false;
  };
  void note(Entry entry);
  // The newest navigation to `uri`, used up, so one gesture starts one download.
  std::optional<Entry> take(const std::string& uri);

 private:
  std::deque<Entry> entries_;
};

// The NavigationFacts of a navigation the web view asks about; nothing when its address doesn't
// parse (such a navigation is cancelled: nobody can reason about it).
std::optional<NavigationFacts> navigation_facts(const std::string& uri, bool main_frame, bool user_gesture,
                                                bool new_window, NavigationType type);

// Why a load failed, from the web view's error status; nullopt for a navigation that was
// cancelled (by a verdict, a new navigation or a download), which shows nothing.
std::optional<LoadFailureCause> load_failure_cause(COREWEBVIEW2_WEB_ERROR_STATUS status);

// Connects the checks of `view` to the window's handlers, held as long as the view holds them.
std::shared_ptr<RecentNavigations> attach_navigation(ICoreWebView2* view,
                                                     std::shared_ptr<const WindowHandlers> handlers);

}  // namespace morvellan::platform
