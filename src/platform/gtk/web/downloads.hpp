// Downloads of every panel window: each window's handlers choose the destination and hear the
// outcome; the file is written in a claimed place and appears under its name only when complete.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "platform/web/policy.hpp"

namespace morvellan::platform {

// The handlers of the window that shows `view`; null for a view of no window.
using HandlersOfView = std::function<const WindowHandlers*(WebKitWebView* view)>;

// Connects every download of the context. Each download is first put to its window's
// download_started handler with the facts of its request.
void connect_downloads(WebKitWebContext* context, HandlersOfView handlers_of);

// Remembers a navigation the engine asks the view about (the page's or any frame's), so that a
// download it turns into can be told whether a user gesture started it.
void note_navigation_action(WebKitWebView* view, WebKitNavigationAction* action);

// Whether the newest navigation of the view to `uri` the engine asked about came with a user
// gesture; that navigation is used up, so one gesture serves one download or one address.
bool take_user_gesture(WebKitWebView* view, const std::string& uri);

}  // namespace morvellan::platform
