// Downloads of a panel window on Windows (WebView2's DownloadStarting): the window's handlers
// decide whether a download may start, choose its destination (ResultFilePath) and hear the
// outcome; the web view's own download bubble never shows.
#pragma once

#include <memory>
#include <optional>

#include "WebView2.h"
#include "platform/web/policy.hpp"
#include "win32/web/navigation.hpp"

namespace morvellan::platform {

// The facts of a download of `uri`: WebView2 names no referrer or fetch metadata, so what the
// client knows comes from the navigation it was asked about for that address (if any): its
// gesture, and whether the page's own document ("document") or a frame ("iframe") navigated.
DownloadFacts download_facts(const std::string& uri, const std::optional<RecentNavigations::Entry>& navigation);

void attach_downloads(ICoreWebView2* view, std::shared_ptr<const WindowHandlers> handlers,
                      std::shared_ptr<RecentNavigations> navigations);

}  // namespace morvellan::platform
