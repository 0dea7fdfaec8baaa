#include "platform/bridge/page_scripts.hpp"

#include "platform/bridge/wire.hpp"

namespace morvellan::platform {

// The transport script spells the call limit out; it must be the program's.
static_assert(max_call_size == 1048576, "the transport script's limit is written as 1048576");

// The page's world. Everything the object relies on is taken at document start, before any page
// script runs, so a page that later replaces fetch, JSON, Promise or dispatchEvent only changes
// its own view of them. The object itself can be neither replaced nor deleted. The program's
// stand-ins go between head and tail: they run only where the object was just defined.
constexpr std::string_view page_script_head = R"js((() => {
  "use strict";
  const W = window;
  // The first document of a frame may reuse the initial empty document's window, which already
  // carries the object.
  if (Object.getOwnPropertyDescriptor(W, "morvellan")) return;

  const apply = Reflect.apply;
  const define = Object.defineProperty;
  const freeze = Object.freeze;
  const listen = EventTarget.prototype.addEventListener;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const CustomEventCtor = CustomEvent;
  const PromiseCtor = Promise;
  const toJson = JSON.stringify;
  const parseJson = JSON.parse;
  const isArray = Array.isArray;
  const hasOwn = Object.prototype.hasOwnProperty;
  const MapCtor = Map;
  const mapGet = Map.prototype.get, mapSet = Map.prototype.set, mapDelete = Map.prototype.delete;
  const indexOf = String.prototype.indexOf, slice = String.prototype.slice;
  const unavailable = "Bridge unavailable";

  const pending = new MapCtor();
  let counter = 0;

  // A reply is "<call number> <reply body>": the transport passes the body on unread, so it is
  // parsed once, here.
  apply(listen, W, ["morvellan-kopru-yanit", (event) => {
    const detail = event.detail;
    if (typeof detail !== "string") return;
    const space = apply(indexOf, detail, [" "]);
    if (space <= 0) return;
    const id = +apply(slice, detail, [0, space]);
    const entry = apply(mapGet, pending, [id]);
    if (!entry) return;
    apply(mapDelete, pending, [id]);
    let reply = null;
    try { reply = parseJson(apply(slice, detail, [space + 1])); } catch (e) {}
    if (reply === null || typeof reply !== "object") entry.reject(unavailable);
    else if (apply(hasOwn, reply, ["hata"])) entry.reject(reply.hata);
    else entry.resolve(reply.tamam);
  }, true]);

  // Resolves with the command's result; rejects with the error text (a string).
  function call(command, args) {
    return new PromiseCtor((resolve, reject) => {
      if (typeof command !== "string") {
        reject("Invalid bridge call: the command name must be a string");
        return;
      }
      if (args === undefined) args = {};
      if (args === null || typeof args !== "object" || isArray(args)) {
        reject("Invalid bridge call: \"argumanlar\" must be an object");
        return;
      }
      let text;
      try { text = toJson({ komut: command, argumanlar: args }); } catch (e) {
        reject("Invalid bridge call: the arguments are not JSON");
        return;
      }
      const id = ++counter;
      apply(mapSet, pending, [id, { resolve: resolve, reject: reject }]);
      // "<call number> <call text>"; the transport takes a call by cancelling its event.
      const event = new CustomEventCtor("morvellan-kopru-istek", { detail: id + " " + text, cancelable: true });
      if (apply(dispatch, W, [event])) {
        apply(mapDelete, pending, [id]);
        reject(unavailable);
      }
    });
  }

  define(W, "morvellan", {
    value: freeze({ cagir: function cagir_(command, args) { return call(command, args); } }),
    writable: false, configurable: false, enumerable: false,
  });

  ((W, call) => {
)js";

// Closes the stand-ins' function and calls it with the window and the call function.
constexpr std::string_view page_script_tail = R"js(
  })(W, call);
})();
)js";

std::string page_script(std::string_view stand_ins) {
  std::string script;
  // The sum is the exact final length, so the appends below need no further allocation.
  script.reserve(page_script_head.size() + stand_ins.size() + page_script_tail.size());
  script.append(page_script_head).append(stand_ins).append(page_script_tail);
  return script;
}

// The isolated world: the page can neither see nor patch what runs here.
const std::string_view transport_script = R"js((() => {
  "use strict";
  if (Object.getOwnPropertyDescriptor(globalThis, "morvellanBridgeTransport")) return;
  Object.defineProperty(globalThis, "morvellanBridgeTransport", { value: true });

  // The program's handler exists in this world only; the page's world has no way to post to it.
  const handler = window.webkit.messageHandlers.morvellanBridge;
  const unavailable = JSON.stringify({ hata: "Bridge unavailable" });
  const tooLarge = JSON.stringify({ hata: "Invalid bridge call: too large" });

  // The program's limit on a call, in bytes of its UTF-8 text: a larger one is refused here, in
  // the web process, before any of it crosses to the program. A UTF-16 unit takes one to three
  // bytes (a surrogate pair four, a lone surrogate the three of U+FFFD), so only texts between
  // a third of the limit and the limit need counting.
  const maxCallSize = 1048576;
  const exceedsLimit = (text) => {
    const length = text.length;
    if (length > maxCallSize) return true;
    if (length * 3 <= maxCallSize) return false;
    let bytes = 0;
    for (let i = 0; i < length; i++) {
      const unit = text.charCodeAt(i);
      if (unit < 0x80) bytes += 1;
      else if (unit < 0x800) bytes += 2;
      else if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < length && (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
        bytes += 4;
        i++;
      } else bytes += 3;
      if (bytes > maxCallSize) return true;
    }
    return false;
  };

  // A call is "<call number> <call text>", its reply "<call number> <reply body>": the body goes
  // back unread, and the page's object reads it (and refuses what isn't a reply object).
  window.addEventListener("morvellan-kopru-istek", (event) => {
    const detail = event.detail;
    if (typeof detail !== "string") return;
    const space = detail.indexOf(" ");
    const id = space > 0 ? Number(detail.slice(0, space)) : NaN;
    if (!Number.isSafeInteger(id)) return;
    event.preventDefault();
    event.stopImmediatePropagation();

    // `window` is the frame's, and leads to whatever document the frame shows by the time the
    // reply comes; `document` is still the caller's own. A reply for a document that has gone
    // reaches nobody, or it would settle the next page's call of the same number.
    const answer = (body) => {
      if (window.document !== document) return;
      window.dispatchEvent(new CustomEvent("morvellan-kopru-yanit", { detail: id + " " + body }));
    };
    // The caller is named by the document's own origin as this world sees it ("null" for
    // sandboxed and data frames), which nothing in the page can change.
    const call = detail.slice(space + 1);
    if (exceedsLimit(call)) {
      // Refused as the program would refuse it, after the call has returned, as a reply would be.
      Promise.resolve().then(() => answer(tooLarge));
      return;
    }
    handler.postMessage(self.origin + " " + call).then(answer, () => answer(unavailable));
  }, true);
})();
)js";

}  // namespace morvellan::platform
