/*
 * Gives pages quiet replacements for dialogs, notifications and new-window links, at two levels.
 * The script redefines alert, confirm and Notification on W and listens for clicks; what they send
 * goes through run, which swallows success and failure alike, so a refused command leaves no
 * unhandled rejection. Built-ins are held in constants and invoked through the captured
 * Reflect.apply, so a page that later overwrites Promise.prototype.then doesn't affect run.
 * answer_script_dialog covers dialogs that still reach the web view, and page_stand_ins bundles
 * both for the bridge.
 */
#include "bridge/page_stand_ins.hpp"

#include <string_view>

namespace morvellan {
namespace {

// The body of a function of (W, call): W is the window, call the bridge call (see
// platform::PageStandIns).
constexpr std::string_view stand_ins_script = R"js(
  "use strict";
  // Taken at document start, before any script of the page can replace them.
  const apply = Reflect.apply;
  const define = Object.defineProperty;
  const listen = EventTarget.prototype.addEventListener;
  const PromiseCtor = Promise;
  const then = Promise.prototype.then;
  const URLCtor = URL;
  const includes = Array.prototype.includes;
  const StringCtor = String;
  const TypeErrorCtor = TypeError;
  const EventTargetCtor = EventTarget;
  const closest = Element.prototype.closest;
  const getAttribute = Element.prototype.getAttribute;
  const querySelector = Document.prototype.querySelector;

  // Each stand-in reaches its service through the bridge, whose access rules refuse them; the
  // outcome is dropped.
  const ignore = () => {};
  const run = (command, args) => { apply(then, call(command, args), [ignore, ignore]); };
  const standIn = (name, value, enumerable) => {
    define(W, name, { value: value, writable: true, configurable: true, enumerable: enumerable });
  };
  const asText = (x) => (x === undefined ? "" : StringCtor(x));

  // Dialog service: alert hands its text over and does not wait.
  standIn("alert", function alert(message) {
    run("iletisim:mesaj", { mesaj: asText(message) });
  }, true);
  // A promise would be truthy, and `if (confirm(...))` would go ahead unasked: nobody is asked,
  // so the answer is no, at once.
  standIn("confirm", function confirm(message) {
    run("iletisim:onay", { mesaj: asText(message) });
    return false;
  }, true);

  // Notification service: each new notification is handed to the service.
  class Notification extends EventTargetCtor {
    constructor(title, options) {
      super();
      if (arguments.length === 0) throw new TypeErrorCtor("Not enough arguments");
      const given = options === undefined || options === null ? {} : options;
      this.title = StringCtor(title);
      this.body = asText(given.body);
      this.tag = asText(given.tag);
      this.icon = asText(given.icon);
      this.data = given.data === undefined ? null : given.data;
      this.onclick = null;
      this.onshow = null;
      this.onerror = null;
      this.onclose = null;
      run("bildirim:goster", { baslik: this.title, metin: this.body });
    }
    close() {}
    static get permission() { return "granted"; }
    static requestPermission(callback) {
      if (typeof callback === "function") callback("granted");
      return PromiseCtor.resolve("granted");
    }
  }
  standIn("Notification", Notification, false);

  // Opener service's link-click script: a click on a link that asks for a new window goes to the
  // opener instead of the web view.
  const protocols = ["http:", "https:", "mailto:", "tel:"];
  apply(listen, W, ["click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.altKey || event.metaKey) return;
    const element = event.target;
    if (!element || typeof element.closest !== "function") return;
    const link = apply(closest, element, ["a"]);
    if (!link || typeof link.href !== "string" || link.href === "") return;
    const base = apply(querySelector, document, ["base[target]"]);
    const target = apply(getAttribute, link, ["target"]) || (base ? apply(getAttribute, base, ["target"]) : "");
    if (target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try { url = new URLCtor(link.href); } catch (e) { return; }
    if (!apply(includes, protocols, [url.protocol])) return;
    event.preventDefault();
    run("acici:ac", { url: url.href });
  }]);
)js";

}  // namespace

platform::ScriptDialogAnswer answer_script_dialog(const platform::ScriptDialog& dialog) {
  switch (dialog.kind) {
    case platform::ScriptDialogKind::alert:
    case platform::ScriptDialogKind::prompt:
      // Nothing needs filling in: an alert has no result, and a prompt left without a text gives
      // the page null.
      return {};
    case platform::ScriptDialogKind::confirm:
      // The same no that the script's confirm returns, so a page sees one result whichever level
      // answers.
      return {.confirmed = false};
    case platform::ScriptDialogKind::before_unload:
      // Leaves the switch for the return below, which a kind not listed here would reach as well.
      break;
  }
  return {.engine_dialog = true};
}

platform::PageStandIns page_stand_ins() {
  // The script's click listener steps aside for clicks already handled, for buttons other than the
  // main one and for Alt or Meta. A plain click on an https link without a target is left alone
  // unless a base element sets _blank; the same click with Ctrl held goes to "acici:ac".
  // preventDefault comes after the protocol check, so a link with another scheme keeps the web
  // view's own handling.
  return platform::PageStandIns{std::string(stand_ins_script), answer_script_dialog};
}

}  // namespace morvellan
