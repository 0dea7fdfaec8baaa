// The command bridge: how pages call the program's commands. Every page and frame gets the
// page-side object; its calls reach the program as script messages from an isolated world that
// names the calling frame's origin, so the caller is known without trusting anything the page
// sends. The access check runs before a call reaches the program.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bridge/access.hpp"
#include "platform/bridge/call.hpp"

namespace morvellan::platform {

class Shell;

// The shell's own command that pages may call: the running version.
inline constexpr std::string_view version_command = "uygulama:surum";

// One of the web view's own script dialogs, which a page opens where no stand-in has reached it
// (a frame's world the page scripts haven't reached yet).
enum class ScriptDialogKind { alert, confirm, prompt, before_unload };

struct ScriptDialog {
  ScriptDialogKind kind = ScriptDialogKind::alert;
  std::string message;
  std::string default_text;  // prompt only
};

struct ScriptDialogAnswer {
  // The web view shows its own dialog and the user answers; the rest is then unused.
  bool engine_dialog = false;
  bool confirmed = false;           // confirm and before_unload
  std::optional<std::string> text;  // prompt; nullopt answers null
};

// What the program puts in place of the page's own functions that would reach the desktop
// (dialogs, notifications, new-window links).
struct PageStandIns {
  // The body of a function of (W, call): it runs in the page's world at document start, once per
  // window object, right after window.morvellan is defined and before any script of the page. W
  // is the window and call(command, args) the call of window.morvellan.cagir, taken before the
  // page could replace anything.
  std::string script;
  // Answers the web view's own dialogs; unset, the web view shows them.
  std::function<ScriptDialogAnswer(const ScriptDialog&)> script_dialog;
};

struct BridgeSettings {
  AccessTable access;
  std::string version;
  CommandHandler handler;  // the program's commands; called on the UI thread
  PageStandIns stand_ins;
};

// Puts the page scripts, with the program's stand-ins, into every web view's pages and listens
// for the transport's calls. Called once before the shell runs.
void install_bridge(Shell& shell, BridgeSettings settings);

}  // namespace morvellan::platform
