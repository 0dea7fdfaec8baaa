// What pages get in place of their own alert, confirm, Notification and new-window links, and the
// answers to the web view's own script dialogs where those stand-ins haven't reached.
#pragma once

#include "platform/bridge/bridge.hpp"

namespace morvellan {

// The answer to one of the web view's own dialogs: nothing shows and nobody is asked, so a
// confirm is no and a prompt null; a before-unload question stays the web view's.
platform::ScriptDialogAnswer answer_script_dialog(const platform::ScriptDialog& dialog);

// The stand-ins' script with answer_script_dialog, for the bridge.
platform::PageStandIns page_stand_ins();

}  // namespace morvellan
