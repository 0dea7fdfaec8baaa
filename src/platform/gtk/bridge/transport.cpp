#include "platform/bridge/bridge.hpp"

#include <webkit2/webkit2.h>

#include <memory>
#include <optional>

#include "bridge/call_dispatch.hpp"
#include "platform/bridge/page_scripts.hpp"
#include "platform/bridge/wire.hpp"
#include "gtk/core/gobject.hpp"
#include "platform/core/ui_thread.hpp"
#include "gtk/shell/shell_gtk.hpp"

namespace morvellan::platform {
namespace {

struct BridgeState {
  BridgeSettings settings;
  // The shell, known once the web context exists; held weakly, as the shell holds this record.
  std::weak_ptr<AppImpl> app;
};

// A call's way back: the engine's reply and the script context its value is made in. UI thread
// only.
struct Reply {
  Handle<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply;
  GRef<JSCContext> context;

  // A page that has gone by now takes the value nowhere.
  void send(const std::string& body) const {
    auto value = GRef<JSCValue>::adopt(jsc_value_new_string(context.get(), body.c_str()));
    webkit_script_message_reply_return_value(reply.get(), value.get());
  }
};

void dispatch(BridgeState& bridge, WebKitWebView* view, std::string_view text, Reply reply) {
  auto message = parse_message(text);
  if (!message) return reply.send(reply_body(std::unexpected(message.error())));

  auto shell = bridge.app.lock();
  if (!shell) return reply.send(reply_body(error("Invalid bridge call: the client is closing")));
  const App app(shell);
  std::optional<Window> window;
  if (view) window = find_window(app, view);
  dispatch_call(bridge.settings, app, std::move(window), *message, std::move(reply));
}

// One view's calls: the bridge, and the view itself, which the content manager doesn't name.
struct CallSource {
  CallSource(std::shared_ptr<BridgeState> bridge, WebKitWebView* view) : bridge(std::move(bridge)) {
    g_weak_ref_init(&this->view, view);
  }
  ~CallSource() { g_weak_ref_clear(&view); }
  CallSource(const CallSource&) = delete;
  CallSource& operator=(const CallSource&) = delete;

  std::shared_ptr<BridgeState> bridge;
  GWeakRef view;
};

gboolean on_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* engine_reply,
                 gpointer data) {
  auto& source = owner_of<CallSource>(data);
  Reply reply{Handle<WebKitScriptMessageReply, webkit_script_message_reply_unref>(
                  webkit_script_message_reply_ref(engine_reply)),
              GRef<JSCContext>::share(jsc_value_get_context(message))};
  if (!jsc_value_is_string(message)) {
    reply.send(reply_body(error("Invalid bridge call: not a text")));
    return TRUE;
  }
  GCharPtr text(jsc_value_to_string(message));
  auto view = GRef<WebKitWebView>::adopt(static_cast<WebKitWebView*>(g_weak_ref_get(&source.view)));
  dispatch(*source.bridge, view.get(), text ? text.get() : "", std::move(reply));
  return TRUE;
}

void listen_for_calls(WebKitWebView* view, const std::shared_ptr<BridgeState>& bridge) {
  auto* content_manager = webkit_web_view_get_user_content_manager(view);
  // Only the transport's world gets the handler: page scripts can't post to it.
  const std::string handler(bridge_message_handler);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_manager, handler.c_str(),
                                                                         std::string(bridge_world).c_str());
  connect_owned(content_manager, ("script-message-with-reply-received::" + handler).c_str(),
                G_CALLBACK(on_call), std::make_shared<CallSource>(bridge, view));
}

using DialogHandler = std::function<ScriptDialogAnswer(const ScriptDialog&)>;

std::optional<ScriptDialogKind> dialog_kind(WebKitScriptDialogType type) {
  switch (type) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      return ScriptDialogKind::alert;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      return ScriptDialogKind::confirm;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      return ScriptDialogKind::prompt;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      return ScriptDialogKind::before_unload;
  }
  return std::nullopt;
}

// The web view's own alert, confirm and prompt boxes: reachable where the stand-ins can't be (a
// frame's script world the page scripts haven't reached). The program answers them.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  const auto& answer_dialog = owner_of<const DialogHandler>(data);
  const auto kind = dialog_kind(webkit_script_dialog_get_dialog_type(dialog));
  if (!kind) return FALSE;
  ScriptDialog facts{.kind = *kind, .message = webkit_script_dialog_get_message(dialog), .default_text = {}};
  if (*kind == ScriptDialogKind::prompt)
    if (const char* text = webkit_script_dialog_prompt_get_default_text(dialog)) facts.default_text = text;
  const auto answer = answer_dialog(facts);
  if (answer.engine_dialog) return FALSE;
  if (*kind == ScriptDialogKind::confirm || *kind == ScriptDialogKind::before_unload)
    webkit_script_dialog_confirm_set_confirmed(dialog, answer.confirmed);
  if (*kind == ScriptDialogKind::prompt && answer.text)
    webkit_script_dialog_prompt_set_text(dialog, answer.text->c_str());
  return TRUE;
}

using UserScriptRef = Handle<WebKitUserScript, webkit_user_script_unref>;

void add_scripts(WebKitWebView* view, const std::string& page) {
  auto* content_manager = webkit_web_view_get_user_content_manager(view);
  std::string transport(transport_script), world(bridge_world);
  UserScriptRef user_script(webkit_user_script_new(page.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                                   nullptr));
  UserScriptRef transport_user_script(webkit_user_script_new_for_world(
      transport.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      world.c_str(), nullptr, nullptr));
  webkit_user_content_manager_add_script(content_manager, transport_user_script.get());
  webkit_user_content_manager_add_script(content_manager, user_script.get());
}

}  // namespace

void install_bridge(Shell& shell, BridgeSettings settings) {
  auto page = std::make_shared<const std::string>(page_script(settings.stand_ins.script));
  auto script_dialog = settings.stand_ins.script_dialog;
  auto state = std::make_shared<BridgeState>(BridgeState{std::move(settings), {}});
  add_context_hook(shell, [state](const App& app, WebKitWebContext*) { state->app = app.impl(); });
  auto dialogs = script_dialog ? std::make_shared<const DialogHandler>(std::move(script_dialog)) : nullptr;
  add_page_hook(shell, [page, dialogs, state](const App&, WebKitWebView* view) {
    add_scripts(view, *page);
    listen_for_calls(view, state);
    if (dialogs) connect_owned(view, "script-dialog", G_CALLBACK(on_script_dialog), dialogs);
  });
}

}  // namespace morvellan::platform
