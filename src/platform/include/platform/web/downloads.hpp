// Downloads of every panel window: each window's handlers choose the destination and hear the
// outcome; the file is written in a claimed place and appears under its name only when complete.
#pragma once

#include "platform/shell/app.hpp"

typedef struct _WebKitNavigationAction WebKitNavigationAction;
typedef struct _WebKitWebView WebKitWebView;

namespace morvellan::platform {

// Context hook: connects every download of the context. Each download is first put to its
// window's download_started handler with the facts of its request.
void connect_downloads(App app, WebKitWebContext* context);

// Remembers a navigation the engine asks the view about (the page's or any frame's), so that a
// download it turns into can be told whether a user gesture started it.
void note_navigation_action(WebKitWebView* view, WebKitNavigationAction* action);

}  // namespace morvellan::platform
