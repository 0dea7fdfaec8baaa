#include "gtk/web/empty_page_guard.hpp"

#include <string>

#include "gtk/core/gobject.hpp"
#include "gtk/web/page_guard.hpp"

namespace morvellan::platform {
namespace {

// The guard's own script world: the page's scripts share its documents but not its globals, so
// they can neither see nor replace what it keeps there.
WebKitScriptWorld* world_ = nullptr;

// The names under which the guard's world keeps its two functions in each window of a page.
constexpr const char* kOwnStart = "ownStart";
constexpr const char* kRefuseLoad = "refuseLoad";

// Run in the guard's world of each document of a window's page, it defines both. The engine fires
// "navigate" at the window only for navigations that a document of the window's own origin
// started (never for one a frame of another origin started, and not for loads the client itself
// asks for); ownStart(address) is true once for the address of the latest of them still under
// way. One that was called off (by the page, by a later navigation, by the user at the leave
// prompt, which comes before the load starts) counts no more.
//
// refuseLoad() stops the load that has just started and leaves the document as it is. The engine
// commits an empty document at once, so only stopping everything in the page does; but stopped at
// that point the frame is left waiting for a load, and the page's own requests fail until one
// fails or commits. The view starts a load that fails (kEmptyPageRefusedMessage); the page's leave
// handlers are not asked about it (the guard's listener comes before theirs): the user meant
// nothing by it.
constexpr const char* kGuardScript = R"js((function (world) {
  var own = null;
  var refusing = false;
  if (typeof navigation === "object" && navigation) {
    navigation.addEventListener("navigate", function (event) {
      if (!event.isTrusted || event.destination.sameDocument) return;
      var url = event.destination.url;
      own = url;
      event.signal.addEventListener("abort", function () { if (own === url) own = null; });
    });
  }
  addEventListener("beforeunload", function (event) {
    if (refusing) {
      refusing = false;
      event.stopImmediatePropagation();
      return;
    }
    setTimeout(function () { own = null; }, 0);
  });
  world.ownStart = function (url) { var started = own === url; own = null; return started; };
  world.refuseLoad = function () {
    window.stop();
    refusing = true;
  };
})(this))js";

GRef<JSCValue> evaluate(JSCContext* context, const char* script) {
  auto value = GRef<JSCValue>::adopt(jsc_context_evaluate(context, script, -1));
  jsc_context_clear_exception(context);
  return value;
}

// Calls the guard's function `name` in `context`, with one text where `text` isn't null; nullptr
// where there is no such function.
GRef<JSCValue> call(JSCContext* context, const char* name, const char* text) {
  auto function = GRef<JSCValue>::adopt(jsc_context_get_value(context, name));
  if (!function || !jsc_value_is_function(function.get())) return {};
  auto value = GRef<JSCValue>::adopt(
      text ? jsc_value_function_call(function.get(), G_TYPE_STRING, text, G_TYPE_NONE)
           : jsc_value_function_call(function.get(), G_TYPE_NONE));
  jsc_context_clear_exception(context);
  return value;
}

std::string text_of(JSCValue* value) {
  if (!value || !jsc_value_is_string(value)) return {};
  GCharPtr text(jsc_value_to_string(value));
  return text ? std::string(text.get()) : std::string();
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  auto context = GRef<JSCContext>::adopt(webkit_frame_get_js_context_for_script_world(frame, world));
  evaluate(context.get(), kGuardScript);
}

// The page's address changes as its own document starts a provisional load (never a frame's),
// before anything of the document it shows is let go.
void on_page_uri(WebKitWebPage* page, GParamSpec*, gpointer) {
  const char* target = webkit_web_page_get_uri(page);
  if (!target) return;
  // Deprecated for pages whose frames live in several processes; this engine keeps a page's
  // frames in one.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitFrame* frame = webkit_web_page_get_main_frame(page);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (!frame) return;
  auto context = GRef<JSCContext>::adopt(webkit_frame_get_js_context_for_script_world(frame, world_));
  const auto shown = text_of(evaluate(context.get(), "location.href").get());
  // Asked at every start, so that no word of an earlier navigation is left for a later one.
  auto started = call(context.get(), kOwnStart, target);
  const bool own = started && jsc_value_to_boolean(started.get());
  if (!needs_own_start(target, shown) || own) return;
  call(context.get(), kRefuseLoad, nullptr);
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(kEmptyPageRefusedMessage, nullptr), nullptr,
                                       nullptr, nullptr);
}

}  // namespace

void install_empty_page_guard() {
  if (world_) return;
  world_ = webkit_script_world_new_with_name("morvellan-page-guard");
  g_signal_connect(world_, "window-object-cleared", G_CALLBACK(on_window_object_cleared), nullptr);
}

void guard_empty_page(WebKitWebPage* page) {
  g_signal_connect(page, "notify::uri", G_CALLBACK(on_page_uri), nullptr);
}

}  // namespace morvellan::platform
