// The web view's context menu and spell checking: only items that work in a panel window, with
// the spelling suggestions of the checker's language, and a way to hand a link to the desktop.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/shell/app.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace morvellan::platform {

struct ContextMenuSettings {
  // The item offered on a link; choosing it calls open_link with the link's address.
  std::string open_link_label;
  std::function<void(const std::string& url)> open_link;
};

// Every window's web view gets the trimmed menu: the engine's items that would open another window
// of the engine or save files where the client doesn't choose are removed.
void install_context_menu(Shell& shell, ContextMenuSettings settings);

// Checks the spelling of text fields in `languages` (dictionary names such as "tr_TR"); words the
// checker doesn't know are marked, and the context menu offers its suggestions.
void enable_spell_checking(WebKitWebContext* context, const std::vector<std::string>& languages);

// The same for the shell's web context, once the start is over: when a window has finished
// loading its first web page, or a few seconds after the start when none has.
void install_spell_checking(Shell& shell, std::vector<std::string> languages);

}  // namespace morvellan::platform
