#include "gtk/web/context_menu.hpp"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <memory>

#include "gtk/core/gobject.hpp"

namespace morvellan::platform {
namespace {

// The engine's items that don't work in a panel window: new windows of the engine's own (the
// client opens none on its behalf), saving to a place of the engine's choosing, the inspector.
constexpr WebKitContextMenuAction kRemoved[] = {
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,  WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK,   WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT,
};

bool removed(WebKitContextMenuAction action) {
  return std::find(std::begin(kRemoved), std::end(kRemoved), action) != std::end(kRemoved);
}

void on_open_link(GSimpleAction*, GVariant* parameter, gpointer data) {
  if (!parameter || !g_variant_is_of_type(parameter, G_VARIANT_TYPE_STRING)) return;
  owner_of<const ContextMenuSettings>(data).open_link(g_variant_get_string(parameter, nullptr));
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                         gpointer data) {
  const auto& settings = owner_of<const ContextMenuSettings>(data);
  for (GList* item = webkit_context_menu_get_items(menu); item;) {
    GList* next = item->next;
    auto* menu_item = WEBKIT_CONTEXT_MENU_ITEM(item->data);
    if (removed(webkit_context_menu_item_get_stock_action(menu_item)))
      webkit_context_menu_remove(menu, menu_item);
    item = next;
  }
  // A separator left first, last or next to another one by the removals goes too.
  GList* items = webkit_context_menu_get_items(menu);
  WebKitContextMenuItem* previous = nullptr;
  for (GList* item = items; item;) {
    GList* next = item->next;
    auto* menu_item = WEBKIT_CONTEXT_MENU_ITEM(item->data);
    const bool separator = webkit_context_menu_item_is_separator(menu_item);
    if (separator && (!previous || webkit_context_menu_item_is_separator(previous) || !next))
      webkit_context_menu_remove(menu, menu_item);
    else
      previous = menu_item;
    item = next;
  }

  if (settings.open_link && webkit_hit_test_result_context_is_link(hit)) {
    const char* uri = webkit_hit_test_result_get_link_uri(hit);
    if (uri && *uri) {
      auto action =
          GRef<GSimpleAction>::adopt(g_simple_action_new("open-link-in-browser", G_VARIANT_TYPE_STRING));
      connect_owned(action.get(), "activate", G_CALLBACK(on_open_link),
                    owner_ptr_of<const ContextMenuSettings>(data));
      if (webkit_context_menu_get_n_items(menu) > 0)
        webkit_context_menu_prepend(menu, webkit_context_menu_item_new_separator());
      webkit_context_menu_prepend(
          menu, webkit_context_menu_item_new_from_gaction(
                    G_ACTION(action.get()), settings.open_link_label.c_str(), g_variant_new_string(uri)));
    }
  }
  return FALSE;  // the engine shows the menu as it now is
}

}  // namespace

void attach_context_menu(WebKitWebView* view, const std::shared_ptr<const ContextMenuSettings>& settings) {
  connect_owned(view, "context-menu", G_CALLBACK(on_context_menu), settings);
}

void enable_spell_checking(WebKitWebContext* context, const std::vector<std::string>& languages) {
  std::vector<const char*> names;
  for (const auto& language : languages) names.push_back(language.c_str());
  names.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context, names.data());
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

namespace {

// The checker is switched on this long after the first web page has loaded, when that page's
// first frames are long over; without a web page (offline, the panel down), this long after the
// start.
constexpr guint kSpellCheckingAfterLoadSeconds = 3;
constexpr guint kSpellCheckingLatestSeconds = 10;

}  // namespace

// The engine loads the dictionaries on the UI thread the moment it hears the languages, and
// Turkish takes it almost half a second. Told as the web context is made, the first window would
// wait for it; told while the first page loads, the page would (its web process needs the UI
// thread at every step). So the checker starts a little after the first page is in, and words
// typed before then are checked once they are typed again.
SpellCheckingStart::SpellCheckingStart(std::vector<std::string> languages)
    : languages_(std::move(languages)) {
  g_weak_ref_init(&context_, nullptr);
}

SpellCheckingStart::~SpellCheckingStart() {
  if (timer_) g_source_remove(timer_);
  g_weak_ref_clear(&context_);
}

void SpellCheckingStart::start(WebKitWebContext* context) {
  g_weak_ref_set(&context_, context);
  schedule(kSpellCheckingLatestSeconds);
}

void SpellCheckingStart::watch(WebKitWebView* view) {
  if (!scheduled_) connect_owned(view, "load-changed", G_CALLBACK(on_load_changed), shared_from_this());
}

void SpellCheckingStart::schedule(guint seconds) {
  if (timer_) g_source_remove(timer_);
  timer_ = g_timeout_add_seconds(seconds, on_timer, this);
}

gboolean SpellCheckingStart::on_timer(gpointer data) {
  auto& self = *static_cast<SpellCheckingStart*>(data);  // the timer goes with it
  self.timer_ = 0;
  self.scheduled_ = true;
  auto context =
      GRef<WebKitWebContext>::adopt(static_cast<WebKitWebContext*>(g_weak_ref_get(&self.context_)));
  if (context) enable_spell_checking(context.get(), self.languages_);
  return G_SOURCE_REMOVE;
}

void SpellCheckingStart::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto& self = owner_of<SpellCheckingStart>(data);
  if (self.scheduled_) {
    g_signal_handlers_disconnect_by_data(view, data);
    return;
  }
  if (event != WEBKIT_LOAD_FINISHED) return;
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri || !(g_str_has_prefix(uri, "https:") || g_str_has_prefix(uri, "http:"))) return;
  self.scheduled_ = true;
  self.schedule(kSpellCheckingAfterLoadSeconds);
  g_signal_handlers_disconnect_by_data(view, data);
}

}  // namespace morvellan::platform
