#include "platform/bridge/bridge.hpp"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>

#include "platform/bridge/page_scripts.hpp"
#include "platform/bridge/wire.hpp"
#include "platform/core/gobject.hpp"
#include "platform/core/ui_thread.hpp"
#include "platform/shell/app.hpp"

namespace morvellan::platform {
namespace {

struct BridgeState {
  BridgeSettings settings;
  // The shell's handle, known once the web context exists. The context keeps this record for
  // the whole run, and the record keeps the shell: both live until the process ends.
  std::optional<App> app;
};

// Finishes a bridge request; UI thread only. `koken` is the calling frame's origin, which may
// read the reply; without it nobody can.
void finish(WebKitURISchemeRequest* request, guint state, const std::optional<std::string>& caller_origin,
            const std::string& body) {
  Handle<GBytes, g_bytes_unref> bytes(g_bytes_new(body.data(), body.size()));
  auto stream = GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto response = GRef<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body.size())));
  webkit_uri_scheme_response_set_status(response.get(), state, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), "application/json; charset=utf-8");
  auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (caller_origin)
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", caller_origin->c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  // A request whose document has gone is already stopped; finishing it then is a no-op for the
  // engine, and the reply reaches no one.
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// The engine's requests of calls not yet answered, by call number; UI thread only. The request
// holds the web view, and the engine's objects must be released on the UI thread: a completion
// carries only the number, so the last copy of one may go on any thread. Never destroyed: it
// lives as long as the process.
struct PendingRequests {
  std::uint64_t last = 0;
  std::unordered_map<std::uint64_t, GRef<WebKitURISchemeRequest>> requests;
};

PendingRequests& pending_requests() {
  assert_ui_thread();
  static auto* pending = new PendingRequests;
  return *pending;
}

// The completion of one call: answers the request on the UI thread, whichever thread answers.
Completion make_completion(GRef<WebKitURISchemeRequest> request, std::string caller_origin) {
  auto& pending = pending_requests();
  const auto number = ++pending.last;
  pending.requests.emplace(number, std::move(request));
  return Completion([number, caller_origin = std::move(caller_origin)](Result<nlohmann::json> result) {
    auto work = [number, caller_origin, body = reply_body(result)] {
      auto& requests = pending_requests().requests;
      auto found = requests.find(number);
      if (found == requests.end()) return;
      auto waiting = std::move(found->second);
      requests.erase(found);
      finish(waiting.get(), 200, caller_origin, body);
    };
    if (is_ui_thread())
      work();
    else
      post_to_ui(std::move(work));
  });
}

void handle_request(WebKitURISchemeRequest* request, BridgeState& bridge) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  auto* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  // Calls are POST requests that carry the engine's Origin. Navigations, subresource loads and
  // no-cors requests don't, and nobody could read an answer to them anyway. The body is never
  // touched: reading a Blob or File body brings the UI process down.
  if (!method || std::strcmp(method, "POST") != 0 || !origin || !*origin) {
    finish(request, 403, std::nullopt, reply_body(error("Not a bridge call")));
    return;
  }
  std::string caller_origin = origin;
  auto answer = [&](Result<nlohmann::json> result) {
    finish(request, 200, caller_origin, reply_body(result));
  };

  const char* uri = webkit_uri_scheme_request_get_uri(request);
  auto call = parse_request(uri ? uri : "");
  if (!call) return answer(std::unexpected(call.error()));

  std::optional<Window> window;
  if (bridge.app) window = bridge.app->find_window(webkit_uri_scheme_request_get_web_view(request));
  std::optional<std::string_view> label;
  if (window) label = window->label();
  // Each window has one web view, labelled as the window.
  auto caller = parse_origin(caller_origin, bridge.app ? bridge.app->settings().local_asset_host : "");
  if (!has_access(bridge.settings.access, call->command, caller, label, label))
    return answer(error(access_error(call->command)));

  if (call->command == version_command) return answer(nlohmann::json(bridge.settings.version));

  auto completion = make_completion(GRef<WebKitURISchemeRequest>::share(request), caller_origin);
  bool handled =
      bridge.settings.handler && bridge.settings.handler(CommandCall{call->command, std::move(call->args),
                                                                     *bridge.app, window, completion});
  if (!handled) completion.fail(command_not_found_error(call->command));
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
  const auto& answer_dialog = *static_cast<DialogHandler*>(data);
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
  auto state = std::make_shared<BridgeState>(BridgeState{std::move(settings), std::nullopt});
  shell.add_context_hook([state](App app, WebKitWebContext* context) {
    state->app = app;
    // Secure, or https pages could not call it (mixed content).
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                          std::string(bridge_scheme).c_str());
    webkit_web_context_register_uri_scheme(
        context, std::string(bridge_scheme).c_str(),
        [](WebKitURISchemeRequest* request, gpointer data) {
          handle_request(request, **static_cast<std::shared_ptr<BridgeState>*>(data));
        },
        new std::shared_ptr<BridgeState>(state),
        [](gpointer data) { delete static_cast<std::shared_ptr<BridgeState>*>(data); });
  });
  shell.add_view_hook([page, script_dialog](App, WebKitWebView* view) {
    add_scripts(view, *page);
    if (!script_dialog) return;
    g_signal_connect_data(
        view, "script-dialog", G_CALLBACK(on_script_dialog), new DialogHandler(script_dialog),
        [](gpointer data, GClosure*) { delete static_cast<DialogHandler*>(data); }, GConnectFlags{});
  });
}

}  // namespace morvellan::platform
