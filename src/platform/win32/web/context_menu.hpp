// The web view's context menu on Windows (ContextMenuRequested): the runtime's items that would
// open a browser window of its own, save files where the client doesn't choose, or open the
// inspector are removed; on a link, an item hands it to the desktop.
#pragma once

#include <memory>
#include <string_view>

#include "WebView2.h"
#include "platform/web/context_menu.hpp"

namespace morvellan::platform {

// Whether the runtime's item of this name is removed (names as ICoreWebView2ContextMenuItem
// gives them).
bool is_removed_menu_item(std::wstring_view name);

void attach_context_menu(ICoreWebView2* view, ICoreWebView2Environment* environment,
                         std::shared_ptr<const ContextMenuSettings> settings);

}  // namespace morvellan::platform
