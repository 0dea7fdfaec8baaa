#include "gtk/desktop/menu.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "gtk/core/gobject.hpp"
#include "gtk/desktop/accelerator.hpp"
#include "gtk/shell/shell_gtk.hpp"
#include "platform/core/ui_thread.hpp"

namespace morvellan::platform {
namespace {

// The menu events of custom items: one application action with the identifier as its target.
constexpr const char* kMenuAction = "menu";
constexpr const char* kMenuSetKey = "morvellan-menu-set";

// GTK reads every menu label with "_" as the access-key mark: a literal "_" is doubled, and in
// the service's own labels "&" becomes that mark ("&&" a literal "&").
std::string gtk_label(std::string_view label, bool marks_mnemonic) {
  std::string text;
  for (std::size_t i = 0; i < label.size(); ++i) {
    char c = label[i];
    if (c == '_') {
      text += "__";
    } else if (c == '&' && marks_mnemonic && i + 1 < label.size()) {
      if (label[i + 1] == '&') {
        text += '&';
        ++i;
        continue;
      }
      text += '_';
    } else {
      text += c;
    }
  }
  return text;
}

GRef<GMenuItem> menu_item(const MenuItem& item) {
  GRef<GMenuItem> built;
  std::optional<Shortcut> shortcut;
  if (auto* custom = std::get_if<CustomItem>(&item)) {
    built = GRef<GMenuItem>::adopt(g_menu_item_new(gtk_label(custom->label, false).c_str(), nullptr));
    g_menu_item_set_action_and_target_value(built.get(), (std::string("app.") + kMenuAction).c_str(),
                                            g_variant_new_string(custom->id.c_str()));
    if (!custom->shortcut.empty())
      if (auto parsed = parse_shortcut(custom->shortcut)) shortcut = *parsed;
  } else {
    const auto predefined = std::get<PredefinedItem>(item);
    built = GRef<GMenuItem>::adopt(g_menu_item_new(gtk_label(predefined_item_label(predefined), true).c_str(),
                                                   std::string(predefined_item_action(predefined)).c_str()));
    shortcut = predefined_item_shortcut(predefined);
  }
  // Shown beside the label only; the keys themselves are handled by the service (see below).
  if (shortcut) g_menu_item_set_attribute(built.get(), "accel", "s", gtk_accelerator(*shortcut).c_str());
  return built;
}

// ---- Predefined items -----------------------------------------------------------------------

// The page of the panel window the action belongs to, found through the shell's windows.
WebKitWebView* page_of(gpointer window) {
  auto* app = gtk_window_get_application(GTK_WINDOW(window));
  auto* shell = app ? static_cast<std::weak_ptr<AppImpl>*>(g_object_get_data(G_OBJECT(app), kMenuSetKey)) : nullptr;
  auto impl = shell ? shell->lock() : nullptr;
  if (!impl) return nullptr;
  auto found = find_window(App(impl), GTK_WINDOW(window));
  return found ? web_view(*found) : nullptr;
}

template <const char* Command>
void edit(GSimpleAction*, GVariant*, gpointer window) {
  if (auto* view = page_of(window)) webkit_web_view_execute_editing_command(view, Command);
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

// Quitting closes every window as the user would, each page asked first and each window
// recording its place on the way out; the application ends with the last one. A page that stays
// keeps every window open.
void quit(GSimpleAction*, GVariant*, gpointer app) {
  auto* shell = static_cast<std::weak_ptr<AppImpl>*>(g_object_get_data(G_OBJECT(app), kMenuSetKey));
  if (auto impl = shell ? shell->lock() : nullptr) close_all_windows(App(impl));
}

const GActionEntry kWindowActions[] = {
    {"undo", edit<kUndo>, nullptr, nullptr, nullptr, {}},
    {"redo", edit<kRedo>, nullptr, nullptr, nullptr, {}},
    {"cut", edit<kCut>, nullptr, nullptr, nullptr, {}},
    {"copy", edit<kCopy>, nullptr, nullptr, nullptr, {}},
    {"paste", edit<kPaste>, nullptr, nullptr, nullptr, {}},
    {"select-all", edit<kSelectAll>, nullptr, nullptr, nullptr, {}},
    {"minimize", minimize, nullptr, nullptr, nullptr, {}},
    {"maximize", maximize, nullptr, nullptr, nullptr, {}},
    {"close", close, nullptr, nullptr, nullptr, {}},
};

// ---- Shortcuts ------------------------------------------------------------------------------

struct ShortcutState {
  std::vector<Shortcut> shortcuts;
  std::vector<ShortcutAction> actions;
};

// Runs on the window before the focused web view: a shortcut of the menu never reaches the
// page. GTK's own accelerators can't serve here, since they match the typed character and
// Ctrl+Shift+3 types "#" or "^".
gboolean on_key_press(GtkWidget* window, GdkEventKey* event, gpointer data) {
  const auto& state = owner_of<const ShortcutState>(data);
  KeyInput press;
  press.ctrl = event->state & GDK_CONTROL_MASK;
  press.shift = event->state & GDK_SHIFT_MASK;
  press.altgr = event->state & GDK_MOD5_MASK;
  press.other = event->state & (GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_HYPER_MASK | GDK_META_MASK);
  if (!press.ctrl || press.other) return FALSE;
  press.typed = event->keyval;
  press.keycode = event->hardware_keycode;
  guint base = 0;
  gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gtk_widget_get_display(window)),
                                      event->hardware_keycode, GdkModifierType{}, event->group, &base,
                                      nullptr, nullptr, nullptr);
  press.base = base;
  auto i = match_shortcut(state.shortcuts, press);
  if (!i) return FALSE;

  const auto& [detailed, target] = state.actions[*i];
  std::string_view name = detailed;
  GActionGroup* group = nullptr;
  if (name.starts_with("app.")) {
    group = G_ACTION_GROUP(gtk_window_get_application(GTK_WINDOW(window)));
  } else if (name.starts_with("win.")) {
    group = G_ACTION_GROUP(window);
  }
  if (!group) return FALSE;
  std::string action(name.substr(4));
  g_action_group_activate_action(group, action.c_str(), target ? g_variant_new_string(target->c_str()) : nullptr);
  return TRUE;
}

void prepare_window(GtkWindow* window, const std::shared_ptr<const ShortcutState>& state) {
  // Dialogs of the application get neither the window actions nor the shortcuts.
  if (!GTK_IS_APPLICATION_WINDOW(window)) return;
  g_action_map_add_action_entries(G_ACTION_MAP(window), kWindowActions, G_N_ELEMENTS(kWindowActions), window);
  connect_owned(window, "key-press-event", G_CALLBACK(on_key_press), state);
}

void on_window_added(GtkApplication*, GtkWindow* window, gpointer data) {
  prepare_window(window, owner_ptr_of<const ShortcutState>(data));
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

using MenuHandler = std::function<void(std::string_view)>;

void on_menu_action(GSimpleAction*, GVariant* target, gpointer data) {
  if (!target || !g_variant_is_of_type(target, G_VARIANT_TYPE_STRING)) return;
  gsize length = 0;
  const char* id = g_variant_get_string(target, &length);
  owner_of<const MenuHandler>(data)(std::string_view(id, length));
}

}  // namespace

std::string_view predefined_item_action(PredefinedItem item) {
  switch (item) {
    case PredefinedItem::undo:
      return "win.undo";
    case PredefinedItem::redo:
      return "win.redo";
    case PredefinedItem::cut:
      return "win.cut";
    case PredefinedItem::copy:
      return "win.copy";
    case PredefinedItem::paste:
      return "win.paste";
    case PredefinedItem::select_all:
      return "win.select-all";
    case PredefinedItem::minimize:
      return "win.minimize";
    case PredefinedItem::maximize:
      return "win.maximize";
    case PredefinedItem::close_window:
      return "win.close";
    case PredefinedItem::quit:
      return "app.quit";
  }
  return "";
}

ShortcutAction shortcut_action(const ShortcutBinding& binding) {
  if (auto* id = std::get_if<std::string>(&binding.item)) return {std::string("app.") + kMenuAction, *id};
  return {std::string(predefined_item_action(std::get<PredefinedItem>(binding.item))), std::nullopt};
}

GRef<GMenuModel> menu_model(const Menu& menu) {
  auto menubar = GRef<GMenu>::adopt(g_menu_new());
  for (const auto& submenu : menu.submenus) {
    auto items = GRef<GMenu>::adopt(g_menu_new());
    auto section = GRef<GMenu>::adopt(g_menu_new());
    for (const auto& item : submenu.items) {
      if (std::holds_alternative<Separator>(item)) {
        g_menu_append_section(items.get(), nullptr, G_MENU_MODEL(section.get()));
        section = GRef<GMenu>::adopt(g_menu_new());
        continue;
      }
      g_menu_append_item(section.get(), menu_item(item).get());
    }
    g_menu_append_section(items.get(), nullptr, G_MENU_MODEL(section.get()));
    g_menu_append_submenu(menubar.get(), gtk_label(submenu.label, false).c_str(), G_MENU_MODEL(items.get()));
  }
  return GRef<GMenuModel>::adopt(G_MENU_MODEL(menubar.release()));
}

Result<> set_app_menu(App app, const Menu& menu) {
  assert_ui_thread();
  GtkApplication* gtk = gtk_application(app);
  if (!gtk) return error("menü ayarlanamadı: uygulama hazır değil");
  if (g_object_get_data(G_OBJECT(gtk), kMenuSetKey)) return error("uygulamanın menüsü zaten ayarlı");
  // The edit actions find their window's page through the shell, which the application holds
  // weakly: the shell holds the application.
  g_object_set_data_full(G_OBJECT(gtk), kMenuSetKey, new std::weak_ptr<AppImpl>(app.impl()),
                         delete_as<std::weak_ptr<AppImpl>>);

  auto state = std::make_shared<ShortcutState>();
  for (const auto& binding : menu.shortcuts) {
    state->shortcuts.push_back(binding.shortcut);
    state->actions.push_back(shortcut_action(binding));
  }
  std::shared_ptr<const ShortcutState> const_state = state;

  menu_action(gtk);
  const GActionEntry app_actions[] = {{"quit", quit, nullptr, nullptr, nullptr, {}}};
  g_action_map_add_action_entries(G_ACTION_MAP(gtk), app_actions, 1, gtk);
  auto model = menu_model(menu);
  gtk_application_set_menubar(gtk, model.get());
  drop_accelerators(gtk, model.get());

  for (GList* l = gtk_application_get_windows(gtk); l; l = l->next)
    prepare_window(GTK_WINDOW(l->data), const_state);
  connect_owned(gtk, "window-added", G_CALLBACK(on_window_added), const_state);
  return {};
}

void add_menu_event_handler(App app, std::function<void(App, std::string_view)> handler) {
  assert_ui_thread();
  GtkApplication* gtk = gtk_application(app);
  if (!gtk) return;
  auto* action = menu_action(gtk);
  // The application's actions hold its handle only weakly: the shell holds the application.
  connect_owned(action, "activate", G_CALLBACK(on_menu_action),
                std::make_shared<const MenuHandler>(
                    [weak = std::weak_ptr<AppImpl>(app.impl()), handler = std::move(handler)](std::string_view id) {
                      if (auto impl = weak.lock()) handler(App(impl), id);
                    }));
}

}  // namespace morvellan::platform
