// The command bridge on WebView2. WebView2 has no isolated script world for the host's scripts,
// so the caller is not named by a script at all: each call arrives through the WebMessageReceived
// event of the frame that posted it (the page's own on ICoreWebView2, each frame's on its
// ICoreWebView2Frame2), and the event's Source is the URI of the posting document, set by the
// runtime, never by the page. The caller's origin is that URI's origin; the origin the page's
// script claims can only narrow it (a sandboxed frame's "null"), never widen it. Replies go back
// to the posting frame only, tagged with a per-document random tag, so a later document in the
// same frame ignores them.
//
// Compiled, not run, on the build machines: Wine has no WebView2 runtime. The wire form and the
// access check are the shared ones, with their own tests; transport_prefix has one too.
#include "platform/bridge/bridge.hpp"

#include <windows.h>

#include <memory>
#include <optional>

#include "WebView2.h"
#include "bridge/call_dispatch.hpp"
#include "platform/bridge/page_scripts.hpp"
#include "platform/bridge/wire.hpp"
#include "platform/core/ui_thread.hpp"
#include "platform/url/url.hpp"
#include "win32/bridge/transport_message.hpp"
#include "win32/core/com.hpp"
#include "win32/core/wide.hpp"
#include "win32/shell/shell_win32.hpp"

namespace morvellan::platform {
namespace {

// The page-side transport of this backend, in the page's world beside the shared page object:
// it takes the object's calls ("<call number> <call>" in a cancelled event), posts them with the
// document's tag and its own idea of its origin, and hands back the replies meant for this
// document.
constexpr std::string_view kTransportScript = R"js((() => {
  "use strict";
  const W = window;
  const webview = W.chrome && W.chrome.webview;
  if (!webview || Object.getOwnPropertyDescriptor(W, "morvellan")) return;
  const post = webview.postMessage.bind(webview);
  const listen = EventTarget.prototype.addEventListener;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const CustomEventCtor = CustomEvent;
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  let tag = "";
  for (const b of bytes) tag += (b < 16 ? "0" : "") + b.toString(16);
  const prefix = tag + " ";

  Reflect.apply(listen, W, ["morvellan-kopru-istek", (event) => {
    const detail = event.detail;
    if (typeof detail !== "string") return;
    const space = detail.indexOf(" ");
    const id = space > 0 ? Number(detail.slice(0, space)) : NaN;
    if (!Number.isSafeInteger(id)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    post(id + " " + tag + " " + self.origin + " " + detail.slice(space + 1));
  }, true]);

  // A reply is "<tag> <call number> <reply body>"; the page's object reads the rest.
  Reflect.apply(listen, webview, ["message", (event) => {
    const data = event.data;
    if (typeof data !== "string" || !data.startsWith(prefix)) return;
    Reflect.apply(dispatch, W, [new CustomEventCtor("morvellan-kopru-yanit", { detail: data.slice(prefix.length) })]);
  }]);
})();
)js";

struct BridgeState {
  BridgeSettings settings;
};

// A call's way back: the posting frame (or the page itself) and the reply's prefix.
struct Reply {
  ComPtr<ICoreWebView2> view;
  ComPtr<ICoreWebView2Frame2> frame;  // null: the page's own document posted
  std::string prefix;                 // "<tag> <call number>"

  // A frame or view that has gone takes the reply nowhere.
  void send(const std::string& body) const {
    const std::wstring text = widen(prefix + " " + body);
    if (frame)
      frame->PostWebMessageAsString(text.c_str());
    else if (view)
      view->PostWebMessageAsString(text.c_str());
  }
};

void dispatch(const BridgeState& bridge, const App& app, ICoreWebView2* view, const TransportCall& call_text,
              Reply reply) {
  auto message = parse_message(call_text.origin + " " + call_text.call);
  if (!message) return reply.send(reply_body(std::unexpected(message.error())));
  dispatch_call(bridge.settings, app, find_window(app, view), *message, std::move(reply));
}

// One posted message, from the page (frame null) or one of its frames.
void on_message(const std::shared_ptr<const BridgeState>& bridge, const std::weak_ptr<AppImpl>& weak_app,
                ICoreWebView2* view, ICoreWebView2Frame2* frame, ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR text = nullptr;
  // Anything but a string is not a call of the transport's.
  if (FAILED(args->TryGetWebMessageAsString(&text))) return;
  const std::string message = take_co_string(text);
  LPWSTR source = nullptr;
  args->get_Source(&source);
  auto call = parse_transport_message(message, take_co_string(source));
  if (!call) return;  // no number to answer under
  Reply reply{ComPtr<ICoreWebView2>(view), ComPtr<ICoreWebView2Frame2>(frame), call->reply_prefix};
  auto app = weak_app.lock();
  if (!app) return reply.send(reply_body(error("Invalid bridge call: the client is closing")));
  dispatch(*bridge, App(app), view, *call, std::move(reply));
}

void listen_for_calls(const App& app, ICoreWebView2* view, const std::shared_ptr<const BridgeState>& bridge) {
  const std::weak_ptr<AppImpl> weak_app = app.impl();
  EventRegistrationToken token{};
  view->add_WebMessageReceived(
      make_handler<ICoreWebView2WebMessageReceivedEventHandler>(
          IID_ICoreWebView2WebMessageReceivedEventHandler,
          [bridge, weak_app](ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
            on_message(bridge, weak_app, sender, nullptr, args);
            return S_OK;
          })
          .Get(),
      &token);
  // Each frame posts to its own object; the runtime reports frames of the page (not of frames in
  // frames, which then have no bridge: their calls are never answered).
  ComPtr<ICoreWebView2_4> view4;
  if (FAILED(view->QueryInterface(IID_ICoreWebView2_4, reinterpret_cast<void**>(view4.GetAddressOf()))) || !view4)
    return;
  ComPtr<ICoreWebView2> held_view(view);
  view4->add_FrameCreated(
      make_handler<ICoreWebView2FrameCreatedEventHandler>(
          IID_ICoreWebView2FrameCreatedEventHandler,
          [bridge, weak_app, held_view](ICoreWebView2*, ICoreWebView2FrameCreatedEventArgs* args) -> HRESULT {
            ComPtr<ICoreWebView2Frame> frame;
            ComPtr<ICoreWebView2Frame2> frame2;
            if (FAILED(args->get_Frame(&frame)) || !frame ||
                FAILED(frame->QueryInterface(IID_ICoreWebView2Frame2, reinterpret_cast<void**>(frame2.GetAddressOf()))) ||
                !frame2)
              return S_OK;
            EventRegistrationToken frame_token{};
            // The frame's handler holds the view weakly through the window registry: a raw view
            // pointer here is compared, never called, once the view is gone.
            ICoreWebView2* view_key = held_view.Get();
            frame2->add_WebMessageReceived(
                make_handler<ICoreWebView2FrameWebMessageReceivedEventHandler>(
                    IID_ICoreWebView2FrameWebMessageReceivedEventHandler,
                    [bridge, weak_app, view_key](ICoreWebView2Frame* sender,
                                                 ICoreWebView2WebMessageReceivedEventArgs* message) -> HRESULT {
                      ComPtr<ICoreWebView2Frame2> posting;
                      sender->QueryInterface(IID_ICoreWebView2Frame2, reinterpret_cast<void**>(posting.GetAddressOf()));
                      on_message(bridge, weak_app, view_key, posting.Get(), message);
                      return S_OK;
                    })
                    .Get(),
                &frame_token);
            return S_OK;
          })
          .Get(),
      &token);
}

std::optional<ScriptDialogKind> dialog_kind(COREWEBVIEW2_SCRIPT_DIALOG_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT:
      return ScriptDialogKind::alert;
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM:
      return ScriptDialogKind::confirm;
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT:
      return ScriptDialogKind::prompt;
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD:
      return ScriptDialogKind::before_unload;
  }
  return std::nullopt;
}

using DialogHandler = std::function<ScriptDialogAnswer(const ScriptDialog&)>;

// The web view's own alert, confirm and prompt boxes, where a frame's page reached them before
// the stand-ins did: the program answers them. With the web view's boxes switched off, an
// answer that asks for the engine's dialog is taken as declined.
void answer_script_dialogs(ICoreWebView2* view, std::shared_ptr<const DialogHandler> answer) {
  ComPtr<ICoreWebView2Settings> settings;
  if (SUCCEEDED(view->get_Settings(&settings)) && settings) settings->put_AreDefaultScriptDialogsEnabled(FALSE);
  EventRegistrationToken token{};
  view->add_ScriptDialogOpening(
      make_handler<ICoreWebView2ScriptDialogOpeningEventHandler>(
          IID_ICoreWebView2ScriptDialogOpeningEventHandler,
          [answer](ICoreWebView2*, ICoreWebView2ScriptDialogOpeningEventArgs* args) -> HRESULT {
            COREWEBVIEW2_SCRIPT_DIALOG_KIND engine_kind = COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT;
            args->get_Kind(&engine_kind);
            const auto kind = dialog_kind(engine_kind);
            if (!kind) return S_OK;
            LPWSTR message = nullptr, default_text = nullptr;
            args->get_Message(&message);
            ScriptDialog facts{.kind = *kind, .message = take_co_string(message), .default_text = {}};
            if (*kind == ScriptDialogKind::prompt) {
              args->get_DefaultText(&default_text);
              facts.default_text = take_co_string(default_text);
            }
            const auto reply = (*answer)(facts);
            if (reply.engine_dialog) return S_OK;
            if (*kind == ScriptDialogKind::prompt && reply.text) args->put_ResultText(widen(*reply.text).c_str());
            const bool accept = *kind == ScriptDialogKind::alert || reply.confirmed ||
                                (*kind == ScriptDialogKind::prompt && reply.text);
            if (accept) args->Accept();
            return S_OK;
          })
          .Get(),
      &token);
}

}  // namespace

void install_bridge(Shell& shell, BridgeSettings settings) {
  const std::wstring page = widen(page_script(settings.stand_ins.script));
  const std::wstring transport = widen(kTransportScript);
  auto dialogs = settings.stand_ins.script_dialog
                     ? std::make_shared<const DialogHandler>(std::move(settings.stand_ins.script_dialog))
                     : nullptr;
  auto state = std::make_shared<const BridgeState>(BridgeState{std::move(settings)});
  add_web_view_hook(shell, [page, transport, dialogs, state](const App& app, const Window&, ICoreWebView2* view) {
    // In every frame's documents, before any script of theirs; the transport first, so the
    // object's first call finds it.
    view->AddScriptToExecuteOnDocumentCreated(transport.c_str(), nullptr);
    view->AddScriptToExecuteOnDocumentCreated(page.c_str(), nullptr);
    listen_for_calls(app, view, state);
    if (dialogs) answer_script_dialogs(view, dialogs);
  });
}

}  // namespace morvellan::platform
