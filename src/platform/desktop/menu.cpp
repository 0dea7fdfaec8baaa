#include "platform/desktop/menu.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <set>

#include "platform/core/gobject.hpp"
#include "platform/core/ui_thread.hpp"

namespace morvellan::platform {
namespace {

// The menu events of custom items: one application action with the identifier as its target.
constexpr const char* kMenuAction = "menu";
constexpr const char* kStateKey = "morvellan-menu-ayarli";

struct PredefinedItemInfo {
  std::string_view label;
  std::string_view action;  // detailed action name
  std::optional<Shortcut> shortcut;
  // Editing keys stay with the web view (the page sees them and they act on its selection);
  // the window keys are taken by the service before the page.
  bool takes_key;
};

PredefinedItemInfo info(PredefinedItem item) {
  switch (item) {
    case PredefinedItem::undo:
      return {"Undo", "win.geri-al", Shortcut{false, 'z'}, false};
    case PredefinedItem::redo:
      return {"Redo", "win.yinele", Shortcut{true, 'z'}, false};
    case PredefinedItem::cut:
      return {"Cu&t", "win.kes", Shortcut{false, 'x'}, false};
    case PredefinedItem::copy:
      return {"&Copy", "win.kopyala", Shortcut{false, 'c'}, false};
    case PredefinedItem::paste:
      return {"&Paste", "win.yapistir", Shortcut{false, 'v'}, false};
    case PredefinedItem::select_all:
      return {"Select &All", "win.tumunu-sec", Shortcut{false, 'a'}, false};
    case PredefinedItem::minimize:
      return {"&Minimize", "win.simge-durumuna-kucult", std::nullopt, false};
    case PredefinedItem::maximize:
      return {"Ma&ximize", "win.ekrani-kapla", std::nullopt, false};
    case PredefinedItem::close_window:
      return {"Close", "win.kapat", Shortcut{false, 'w'}, true};
    case PredefinedItem::quit:
      return {"&Exit", "app.cikis", Shortcut{false, 'q'}, true};
  }
  return {"", "", std::nullopt, false};
}

// GTK reads every menu label with "_" as the access-key mark: a literal "_" is doubled, and in
// the service's own labels "&" becomes that mark ("&&" a literal "&").
struct MnemonicLabel {
  std::string text;
  std::optional<gunichar> mnemonic;
};

MnemonicLabel gtk_label(std::string_view label, bool marks_mnemonic) {
  MnemonicLabel e;
  for (std::size_t i = 0; i < label.size(); ++i) {
    char c = label[i];
    if (c == '_') {
      e.text += "__";
    } else if (c == '&' && marks_mnemonic && i + 1 < label.size()) {
      if (label[i + 1] == '&') {
        e.text += '&';
        ++i;
        continue;
      }
      e.text += '_';
      if (!e.mnemonic)
        e.mnemonic = g_unichar_tolower(g_utf8_get_char_validated(label.data() + i + 1, label.size() - i - 1));
    } else {
      e.text += c;
    }
  }
  return e;
}

struct MenuBuilder {
  Menu menu;
  std::set<std::string, std::less<>> ids;
  // Every shortcut shown in the menu, with the action it belongs to.
  std::vector<std::pair<Shortcut, std::string>> shown;

  Result<> add_shortcut(const Shortcut& k, const std::string& owner, std::string_view action,
                        std::optional<std::string> target, bool taken) {
    for (auto& [previous, previous_owner] : shown) {
      if (!(previous == k)) continue;
      if (previous_owner == owner) return {};  // the same predefined item standing in two menus
      return error("kısayol iki öğede kullanılıyor: " + gtk_accelerator(k));
    }
    shown.emplace_back(k, owner);
    if (taken) menu.shortcuts.push_back({k, std::string(action), std::move(target)});
    return {};
  }

  Result<> add_item(GMenu* section, std::set<gunichar>& mnemonics, const MenuItem& item) {
    GRef<GMenuItem> menu_item;
    std::optional<gunichar> item_mnemonic;
    std::string accelerator;
    if (auto* o = std::get_if<CustomItem>(&item)) {
      if (o->id.empty()) return error("menü öğesinin kimliği boş");
      if (o->label.empty()) return error("\"" + o->id + "\" öğesinin etiketi boş");
      if (!ids.insert(o->id).second) return error("menü kimliği iki kez kullanılıyor: " + o->id);
      menu_item = GRef<GMenuItem>::adopt(g_menu_item_new(gtk_label(o->label, false).text.c_str(), nullptr));
      g_menu_item_set_action_and_target_value(menu_item.get(), (std::string("app.") + kMenuAction).c_str(),
                                              g_variant_new_string(o->id.c_str()));
      if (!o->shortcut.empty()) {
        auto k = parse_shortcut(o->shortcut);
        if (!k) return std::unexpected(k.error());
        if (auto s = add_shortcut(*k, "menu:" + o->id, std::string("app.") + kMenuAction, o->id, true); !s)
          return s;
        accelerator = gtk_accelerator(*k);
      }
    } else {
      auto b = info(std::get<PredefinedItem>(item));
      if (b.action.empty()) return error("bilinmeyen hazır menü öğesi");
      auto label = gtk_label(b.label, true);
      item_mnemonic = label.mnemonic;
      menu_item = GRef<GMenuItem>::adopt(g_menu_item_new(label.text.c_str(), std::string(b.action).c_str()));
      if (b.shortcut) {
        if (auto s = add_shortcut(*b.shortcut, std::string(b.action), b.action, std::nullopt, b.takes_key);
            !s)
          return s;
        accelerator = gtk_accelerator(*b.shortcut);
      }
    }
    if (item_mnemonic && !mnemonics.insert(*item_mnemonic).second)
      return error("menüde iki öğe aynı erişim tuşunu kullanıyor");
    // Shown beside the label only; the keys themselves are handled by the service (see below).
    if (!accelerator.empty()) g_menu_item_set_attribute(menu_item.get(), "accel", "s", accelerator.c_str());
    g_menu_append_item(section, menu_item.get());
    return {};
  }
};

// ---- Predefined items -----------------------------------------------------------------------

WebKitWebView* web_view(gpointer window) {
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
  return child && WEBKIT_IS_WEB_VIEW(child) ? WEBKIT_WEB_VIEW(child) : nullptr;
}

template <const char* Command>
void edit(GSimpleAction*, GVariant*, gpointer window) {
  if (auto* g = web_view(window)) webkit_web_view_execute_editing_command(g, Command);
}

constexpr char kUndo[] = WEBKIT_EDITING_COMMAND_UNDO;
constexpr char kRedo[] = WEBKIT_EDITING_COMMAND_REDO;
constexpr char kCut[] = WEBKIT_EDITING_COMMAND_CUT;
constexpr char kCopy[] = WEBKIT_EDITING_COMMAND_COPY;
constexpr char kPaste[] = WEBKIT_EDITING_COMMAND_PASTE;
constexpr char kSelectAll[] = WEBKIT_EDITING_COMMAND_SELECT_ALL;

void minimize(GSimpleAction*, GVariant*, gpointer window) { gtk_window_iconify(GTK_WINDOW(window)); }

void maximize(GSimpleAction*, GVariant*, gpointer window) {
  if (gtk_window_is_maximized(GTK_WINDOW(window)))
    gtk_window_unmaximize(GTK_WINDOW(window));
  else
    gtk_window_maximize(GTK_WINDOW(window));
}

void close(GSimpleAction*, GVariant*, gpointer window) { gtk_window_close(GTK_WINDOW(window)); }

// Quitting closes every window as the user would, so each records its place on the way out;
// the application ends with the last one.
void quit(GSimpleAction*, GVariant*, gpointer app) {
  // Held while closing: a closed window leaves the application's list and may be finalized.
  std::vector<GRef<GtkWindow>> windows;
  for (GList* l = gtk_application_get_windows(GTK_APPLICATION(app)); l; l = l->next)
    windows.push_back(GRef<GtkWindow>::share(GTK_WINDOW(l->data)));
  for (const auto& window : windows) gtk_window_close(window.get());
}

const GActionEntry kWindowActions[] = {
    {"geri-al", edit<kUndo>, nullptr, nullptr, nullptr, {}},
    {"yinele", edit<kRedo>, nullptr, nullptr, nullptr, {}},
    {"kes", edit<kCut>, nullptr, nullptr, nullptr, {}},
    {"kopyala", edit<kCopy>, nullptr, nullptr, nullptr, {}},
    {"yapistir", edit<kPaste>, nullptr, nullptr, nullptr, {}},
    {"tumunu-sec", edit<kSelectAll>, nullptr, nullptr, nullptr, {}},
    {"simge-durumuna-kucult", minimize, nullptr, nullptr, nullptr, {}},
    {"ekrani-kapla", maximize, nullptr, nullptr, nullptr, {}},
    {"kapat", close, nullptr, nullptr, nullptr, {}},
};

// ---- Shortcuts ------------------------------------------------------------------------------

struct ShortcutState {
  std::vector<Shortcut> shortcuts;
  std::vector<ShortcutBinding> bindings;
};

// Runs on the window before the focused web view: a shortcut of the menu never reaches the
// page. GTK's own accelerators can't serve here, since they match the typed character and
// Ctrl+Shift+3 types "#" or "^".
gboolean on_key_press(GtkWidget* window, GdkEventKey* event, gpointer data) {
  auto& state = **static_cast<std::shared_ptr<const ShortcutState>*>(data);
  KeyInput b;
  b.ctrl = event->state & GDK_CONTROL_MASK;
  b.shift = event->state & GDK_SHIFT_MASK;
  b.altgr = event->state & GDK_MOD5_MASK;
  b.other = event->state & (GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_HYPER_MASK | GDK_META_MASK);
  if (!b.ctrl || b.other) return FALSE;
  b.typed = event->keyval;
  b.keycode = event->hardware_keycode;
  guint base = 0;
  gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gtk_widget_get_display(window)),
                                      event->hardware_keycode, GdkModifierType{}, event->group, &base,
                                      nullptr, nullptr, nullptr);
  b.base = base;
  auto i = match_shortcut(state.shortcuts, b);
  if (!i) return FALSE;

  const auto& link = state.bindings[*i];
  std::string_view name = link.action;
  GActionGroup* group = nullptr;
  if (name.starts_with("app.")) {
    group = G_ACTION_GROUP(gtk_window_get_application(GTK_WINDOW(window)));
  } else if (name.starts_with("win.")) {
    group = G_ACTION_GROUP(window);
  }
  if (!group) return FALSE;
  std::string action(name.substr(4));
  g_action_group_activate_action(group, action.c_str(),
                                 link.target ? g_variant_new_string(link.target->c_str()) : nullptr);
  return TRUE;
}

void prepare_window(GtkWindow* window, const std::shared_ptr<const ShortcutState>& state) {
  // Dialogs of the application get neither the window actions nor the shortcuts.
  if (!GTK_IS_APPLICATION_WINDOW(window)) return;
  g_action_map_add_action_entries(G_ACTION_MAP(window), kWindowActions, G_N_ELEMENTS(kWindowActions), window);
  g_signal_connect_data(
      window, "key-press-event", G_CALLBACK(on_key_press), new std::shared_ptr<const ShortcutState>(state),
      [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<const ShortcutState>*>(data); },
      GConnectFlags{});
}

void on_window_added(GtkApplication*, GtkWindow* window, gpointer data) {
  prepare_window(window, *static_cast<std::shared_ptr<const ShortcutState>*>(data));
}

// GTK registers the "accel" attribute of every item as an application accelerator, and those
// run before the focused web view: Ctrl+C would never reach the page. The attribute stays for
// the label; the keys are decided by on_key_press alone.
void drop_accelerators(GtkApplication* app, GMenuModel* model) {
  const char* const none[] = {nullptr};
  for (int i = 0; i < g_menu_model_get_n_items(model); ++i) {
    gchar* action = nullptr;
    if (g_menu_model_get_item_attribute(model, i, "accel", "s", nullptr) &&
        g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_ACTION, "s", &action)) {
      GCharPtr action_owner(action);
      GVariantPtr target(g_menu_model_get_item_attribute_value(model, i, G_MENU_ATTRIBUTE_TARGET, nullptr));
      GCharPtr detailed(g_action_print_detailed_name(action, target.get()));
      if (detailed) gtk_application_set_accels_for_action(app, detailed.get(), none);
    }
    for (const char* link : {G_MENU_LINK_SUBMENU, G_MENU_LINK_SECTION})
      if (auto submenu = GRef<GMenuModel>::adopt(g_menu_model_get_item_link(model, i, link)))
        drop_accelerators(app, submenu.get());
  }
}

GSimpleAction* menu_action(GtkApplication* app) {
  if (auto* present = g_action_map_lookup_action(G_ACTION_MAP(app), kMenuAction))
    return G_SIMPLE_ACTION(present);
  auto action = GRef<GSimpleAction>::adopt(g_simple_action_new(kMenuAction, G_VARIANT_TYPE_STRING));
  g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action.get()));
  return action.get();  // the application holds it now
}

struct MenuHandler {
  App app;
  std::function<void(App, std::string_view)> handler;
};

void on_menu_action(GSimpleAction*, GVariant* target, gpointer data) {
  auto* m = static_cast<MenuHandler*>(data);
  if (!target || !g_variant_is_of_type(target, G_VARIANT_TYPE_STRING)) return;
  gsize length = 0;
  const char* id = g_variant_get_string(target, &length);
  m->handler(m->app, std::string_view(id, length));
}

}  // namespace

std::string_view predefined_item_label(PredefinedItem item) { return info(item).label; }

Result<Menu> build_menu(const std::vector<Submenu>& spec) {
  MenuBuilder k;
  auto menubar = GRef<GMenu>::adopt(g_menu_new());
  for (const auto& submenu : spec) {
    if (submenu.label.empty()) return error("alt menünün etiketi boş");
    auto menu = GRef<GMenu>::adopt(g_menu_new());
    auto section = GRef<GMenu>::adopt(g_menu_new());
    std::set<gunichar> mnemonics;
    for (const auto& item : submenu.items) {
      if (std::holds_alternative<Separator>(item)) {
        if (g_menu_model_get_n_items(G_MENU_MODEL(section.get())) == 0)
          return error("\"" + submenu.label + "\" menüsünde boş bölüm");
        g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(section.get()));
        section = GRef<GMenu>::adopt(g_menu_new());
        continue;
      }
      if (auto s = k.add_item(section.get(), mnemonics, item); !s) return std::unexpected(s.error());
    }
    if (g_menu_model_get_n_items(G_MENU_MODEL(section.get())) == 0)
      return error("\"" + submenu.label + "\" menüsünde boş bölüm");
    g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(section.get()));
    g_menu_append_submenu(menubar.get(), gtk_label(submenu.label, false).text.c_str(),
                          G_MENU_MODEL(menu.get()));
  }
  k.menu.model = GRef<GMenuModel>::adopt(G_MENU_MODEL(menubar.release()));
  return std::move(k.menu);
}

Result<> set_app_menu(App app, const Menu& menu) {
  assert_ui_thread();
  GtkApplication* gtk = app.gtk();
  if (!gtk || !menu.model) return error("menü ayarlanamadı: uygulama hazır değil");
  if (g_object_get_data(G_OBJECT(gtk), kStateKey)) return error("uygulamanın menüsü zaten ayarlı");

  auto state = std::make_shared<ShortcutState>();
  for (const auto& b : menu.shortcuts) {
    state->shortcuts.push_back(b.shortcut);
    state->bindings.push_back(b);
  }
  std::shared_ptr<const ShortcutState> const_state = state;
  g_object_set_data(G_OBJECT(gtk), kStateKey, GINT_TO_POINTER(1));

  menu_action(gtk);
  const GActionEntry app_actions[] = {{"cikis", quit, nullptr, nullptr, nullptr, {}}};
  g_action_map_add_action_entries(G_ACTION_MAP(gtk), app_actions, 1, gtk);
  gtk_application_set_menubar(gtk, menu.model.get());
  drop_accelerators(gtk, menu.model.get());

  for (GList* l = gtk_application_get_windows(gtk); l; l = l->next)
    prepare_window(GTK_WINDOW(l->data), const_state);
  g_signal_connect_data(
      gtk, "window-added", G_CALLBACK(on_window_added), new std::shared_ptr<const ShortcutState>(const_state),
      [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<const ShortcutState>*>(data); },
      GConnectFlags{});
  return {};
}

void add_menu_event_handler(App app, std::function<void(App, std::string_view)> handler) {
  assert_ui_thread();
  GtkApplication* gtk = app.gtk();
  if (!gtk) return;
  auto* action = menu_action(gtk);
  g_signal_connect_data(
      action, "activate", G_CALLBACK(on_menu_action), new MenuHandler{std::move(app), std::move(handler)},
      [](gpointer data, GClosure*) { delete static_cast<MenuHandler*>(data); }, GConnectFlags{});
}

}  // namespace morvellan::platform
