#include "platform/shell/window.hpp"

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

#include "gtk/core/pixbuf.hpp"
#include "platform/core/ui_thread.hpp"
#include "gtk/web/asset_scheme.hpp"
#include "gtk/web/downloads.hpp"
#include "gtk/web/navigation_check.hpp"
#include "gtk/shell/app_impl.hpp"
#include "gtk/shell/leave_check.hpp"
#include "gtk/shell/sandbox_bar.hpp"
#include "gtk/shell/spare_view.hpp"
#include "shell/new_window_record.hpp"
#include "shell/url_to_load.hpp"

namespace morvellan::platform {
namespace {

Error closed_error() { return Error{"pencere kapalı"}; }

using RecordRef = std::shared_ptr<WindowImpl>;

WindowImpl& record_of(gpointer data) { return owner_of<WindowImpl>(data); }

// Connects a handler of the window's record; the connection holds its own reference to the
// record, so a signal emitted after the window went (the engine may keep its view alive a while)
// never reaches a freed one, and the record goes when the last connection does.
void connect_record(gpointer instance, const char* signal, GCallback callback, const RecordRef& record) {
  connect_owned(instance, signal, callback, record);
}

gboolean decide_navigation(WebKitWebView* view, WebKitNavigationPolicyDecision* decision, bool new_window,
                           const WindowHandlers& handlers) {
  auto* action = webkit_navigation_policy_decision_get_navigation_action(decision);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  auto url = parse_url(uri ? uri : "");
  auto* policy_decision = WEBKIT_POLICY_DECISION(decision);
  if (new_window) {
    // Nothing opens for it either way: the web view's "create" is not handled.
    if (!url) return FALSE;
  } else if (!url) {
    // An address the parser rejects is one nobody can reason about: it doesn't load.
    webkit_policy_decision_ignore(policy_decision);
    return TRUE;
  }
  auto facts = navigation_facts(action, *url, new_window);
  if (navigation_action_decision(view, handlers, facts) == NavigationDecision::cancel)
    webkit_policy_decision_ignore(policy_decision);
  else
    webkit_policy_decision_use(policy_decision);
  return TRUE;
}

gboolean decide_response(WebKitResponsePolicyDecision* decision, const WindowHandlers& handlers) {
  if (!handlers.response) return FALSE;
  auto* policy_decision = WEBKIT_POLICY_DECISION(decision);
  switch (handlers.response(response_facts(decision))) {
    case ResponseDecision::show:
      webkit_policy_decision_use(policy_decision);
      break;
    case ResponseDecision::download:
      webkit_policy_decision_download(policy_decision);
      break;
    case ResponseDecision::refuse:
      webkit_policy_decision_ignore(policy_decision);
      break;
  }
  return TRUE;
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType kind,
                          gpointer data) {
  const auto& handlers = record_of(data).handlers;
  if (kind == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
    note_navigation_action(view, webkit_navigation_policy_decision_get_navigation_action(
                                     WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
  switch (kind) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      return decide_navigation(view, WEBKIT_NAVIGATION_POLICY_DECISION(decision),
                               kind == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION, handlers);
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      return decide_response(WEBKIT_RESPONSE_POLICY_DECISION(decision), handlers);
    default:
      return FALSE;
  }
}

// Opens `uri` in place of a failed load. An embedded page that still shows (the start page, a
// failure page whose retry failed too) gives way to the new page in the history instead of
// staying behind it.
void open_instead(WebKitWebView* view, const std::string& uri) {
  auto* item = webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view));
  const char* shown = item ? webkit_back_forward_list_item_get_uri(item) : nullptr;
  if (shown && is_local_asset_url(shown) && uri.find_first_of("'\\\n\r") == std::string::npos) {
    const std::string script = "location.replace('" + uri + "')";
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  } else {
    webkit_web_view_load_uri(view, uri.c_str());
  }
}

// Acts on the verdict on a failed load; true when the engine's error page must not show.
gboolean show_instead(WebKitWebView* view, const LoadFailureVerdict& verdict) {
  switch (verdict.decision) {
    case LoadFailureDecision::error_page:
      return FALSE;
    case LoadFailureDecision::handled:
      return TRUE;
    case LoadFailureDecision::own_page:
      open_instead(view, verdict.page);
      return TRUE;
  }
  return FALSE;
}

gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, char* uri, GError* error, gpointer data) {
  // A navigation we cancelled (or turned into a download) must not leave the stock error page.
  if (g_error_matches(error, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
    return TRUE;
  return show_instead(view, failed_load_verdict(record_of(data).handlers, uri, error));
}

// A refused certificate ends the load here; "load-failed" follows only when this returns false.
gboolean on_load_failed_with_tls_errors(WebKitWebView* view, char* uri, GTlsCertificate* certificate,
                                        GTlsCertificateFlags, gpointer data) {
  auto& record = record_of(data);
  if (auto app = record.app.lock(); app && app->test_trust.renew(certificate, uri)) {
    open_instead(view, uri);
    return TRUE;
  }
  return show_instead(view, failed_load_verdict(record.handlers, uri, nullptr));
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  const auto& handlers = record_of(data).handlers;
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || !handlers.web_process_ended) return;
  const char* uri = webkit_web_view_get_uri(view);
  const auto verdict = handlers.web_process_ended(
      WebProcessEndFacts{.reason = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                                       ? WebProcessEndReason::exceeded_memory_limit
                                       : WebProcessEndReason::crashed,
                         .url = parse_url(uri ? uri : ""),
                         .at = std::chrono::steady_clock::now()});
  switch (verdict.decision) {
    case WebProcessEndDecision::reload:
      // A new web process starts for the view; the back-forward list, zoom level and window icon
      // live in this process and stay as they were.
      if (uri) webkit_web_view_reload(view);
      break;
    case WebProcessEndDecision::show_page:
      webkit_web_view_load_uri(view, verdict.page.c_str());
      break;
  }
}

// A Wayland compositor places windows itself: a client can neither move its windows nor learn
// where they are.
bool compositor_places(GtkWindow* window) {
  return GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window)));
}

void apply_state(GtkWindow* window, const WindowState& state, int min_width, int min_height) {
  gtk_window_set_default_size(window, std::max(state.width, min_width), std::max(state.height, min_height));
  if (state.position && !compositor_places(window)) {
    // Skip a position that no monitor shows any more (a screen unplugged since).
    auto* display = gdk_display_get_default();
    GdkRectangle area{state.position->first, state.position->second, std::max(state.width, 1),
                      std::max(state.height, 1)};
    bool visible = false;
    for (int i = 0; display && i < gdk_display_get_n_monitors(display); ++i) {
      GdkRectangle monitor;
      gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &monitor);
      GdkRectangle overlap;
      if (gdk_rectangle_intersect(&area, &monitor, &overlap) && overlap.width >= 50 && overlap.height >= 50)
        visible = true;
    }
    if (visible) gtk_window_move(window, state.position->first, state.position->second);
  }
  gtk_window_set_decorated(window, state.decorated);
  if (state.maximized) gtk_window_maximize(window);
  if (state.fullscreen) gtk_window_fullscreen(window);
}

// Configure and window-state events: the placement store hears the window's state.
gboolean on_state_changed(GtkWidget*, GdkEvent*, gpointer data) {
  auto& record = record_of(data);
  if (auto app = record.app.lock()) record_window_state(*app, record);
  return FALSE;
}

// The window manager's close button, Ctrl+W and the menu's close item: the window goes once its
// page agrees (the page may ask the user first).
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto& record = record_of(data);
  if (auto app = record.app.lock()) record_window_state(*app, record);
  if (record.leaving) return FALSE;
  ask_to_leave(record.shared_from_this(), [weak = record.weak_from_this()](bool left) {
    if (auto window = weak.lock(); window && left) close_agreed_window(*window);
  });
  return TRUE;
}

// The launcher entry counts the open windows that carry a badge; it hears only changes.
void refresh_launcher_count(AppImpl& app) {
  unsigned count = 0;
  for (const auto& window : app.windows.all())
    if (window->window && window->badged) ++count;
  app.launcher.update(app.gtk ? g_application_get_dbus_connection(G_APPLICATION(app.gtk.get())) : nullptr,
                      app.settings.id, count);
}

void on_destroy(GtkWidget*, gpointer data) {
  auto& record = record_of(data);
  settle_leave_on_destroy(record);
  record.window = nullptr;
  record.content = nullptr;
  record.view = nullptr;
  if (auto app = record.app.lock()) {
    app->windows.remove(record);
    // A window that goes takes its badge with it.
    if (record.badged) refresh_launcher_count(*app);
  }
}

// The window's handlers on its web view.
void attach_view(const RecordRef& record) {
  auto* view = record->view;
  connect_record(view, "decide-policy", G_CALLBACK(on_decide_policy), record);
  connect_record(view, "load-failed", G_CALLBACK(on_load_failed), record);
  connect_record(view, "load-failed-with-tls-errors", G_CALLBACK(on_load_failed_with_tls_errors), record);
  connect_navigation_check(view, std::shared_ptr<const WindowHandlers>(record, &record->handlers));
  attach_leave_check(record);
  // After the navigation check has dropped its mark of the ended process's guard.
  connect_record(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), record);
}

}  // namespace

void record_window_state(AppImpl& app, WindowImpl& record) {
  assert_ui_thread();
  if (!record.window || !app.placement) return;
  auto* window = record.window;
  auto previous = app.placement->find(record.label).value_or(WindowState{});
  WindowState state = previous;
  auto* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  auto flags = gdk_window ? gdk_window_get_state(gdk_window) : GdkWindowState{};
  state.maximized = flags & GDK_WINDOW_STATE_MAXIMIZED;
  state.fullscreen = flags & GDK_WINDOW_STATE_FULLSCREEN;
  state.visible = gtk_widget_get_visible(GTK_WIDGET(window));
  state.decorated = gtk_window_get_decorated(window);
  // Size and position are the normal ones: a maximised window keeps what it returns to.
  if (!state.maximized && !state.fullscreen && gtk_widget_get_mapped(GTK_WIDGET(window)) &&
      !(flags & GDK_WINDOW_STATE_ICONIFIED)) {
    gtk_window_get_size(window, &state.width, &state.height);
    // What GTK reports as the position under Wayland is no place on the screen: the one saved in
    // an X11 session stays for the next one.
    if (!compositor_places(window)) {
      int x = 0, y = 0;
      gtk_window_get_position(window, &x, &y);
      state.position = std::pair{x, y};
    }
  } else if (state.width <= 0) {
    gtk_window_get_default_size(window, &state.width, &state.height);
  }
  app.placement->update(record.label, state);
}

void close_agreed_window(WindowImpl& record) {
  if (!record.window || record.leaving) return;
  record.leaving = true;
  // Through the delete event, as the window manager closes it: its state is recorded on the way.
  // GTK sends none to a window never shown.
  if (gtk_widget_get_realized(GTK_WIDGET(record.window))) {
    gtk_window_close(record.window);
    return;
  }
  if (auto app = record.app.lock()) record_window_state(*app, record);
  gtk_widget_destroy(GTK_WIDGET(record.window));
}

Result<Window> build_window(const std::shared_ptr<AppImpl>& app, WindowSettings settings) {
  assert_ui_thread();
  auto made = new_window_record<WindowImpl>(app, app->gtk && app->context, settings);
  if (!made) return std::unexpected(made.error());
  auto record = std::move(*made);

  auto* window = GTK_WINDOW(gtk_application_window_new(app->gtk.get()));
  gtk_window_set_title(window, settings.title.c_str());
  // The role carries the label to the window system, so a window can be told apart from outside.
  gtk_window_set_role(window, settings.label.c_str());
  GdkGeometry hints{};
  hints.min_width = settings.min_width;
  hints.min_height = settings.min_height;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_default_size(window, settings.width, settings.height);

  const std::string to_load = url_to_load(app->settings.local_asset_host, settings.url);
  const bool own_page = is_local_asset_url(to_load);
  // A window on a web address takes the spare view, whose web process is already up.
  auto view = own_page ? GRef<WebKitWebView>() : app->spare.take(app);
  const bool warm = static_cast<bool>(view);
  if (!view) view = make_web_view(app);
  // The content area: bars of the window's own go above the page, which takes the rest.
  auto* content = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  gtk_box_pack_end(content, GTK_WIDGET(view.get()), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(content));
  if (!app->sandbox_failure.empty()) add_sandbox_bar(content, app->sandbox_failure);
  gtk_widget_show(GTK_WIDGET(content));
  record->window = window;
  record->content = content;
  record->view = view.get();
  attach_view(record);
  // The warm view's page moves on now, while the window is still being made: the engine asks the
  // window's handlers (attached above) only once this returns to the main loop, and the page
  // takes the window's size as soon as it is shown, long before the panel's answer arrives.
  if (warm) open_in_spare_view(view.get(), to_load);
  connect_record(window, "configure-event", G_CALLBACK(on_state_changed), record);
  connect_record(window, "window-state-event", G_CALLBACK(on_state_changed), record);
  connect_record(window, "delete-event", G_CALLBACK(on_delete), record);
  connect_record(window, "destroy", G_CALLBACK(on_destroy), record);

  app->windows.add(record);
  auto saved = app->placement ? app->placement->find(record->label) : std::nullopt;
  if (saved) apply_state(window, *saved, settings.min_width, settings.min_height);

  if (own_page) prepare_local_page_view(view.get());
  const bool shown = !saved || saved->visible;
  if (!warm) webkit_web_view_load_uri(view.get(), to_load.c_str());
  gtk_widget_show(GTK_WIDGET(view.get()));
  if (shown) gtk_widget_show(GTK_WIDGET(window));
  // The first window: a spare for the next one is made once the start is over.
  if (own_page) app->spare.schedule(app);
  return Window(record);
}

// ---- Window: the handle --------------------------------------------------------------------

const std::string& Window::label() const { return impl_->label; }
bool Window::is_open() const {
  assert_ui_thread();
  return impl_->window != nullptr;
}

GtkWindow* gtk_window(const Window& window) {
  assert_ui_thread();
  return window.impl()->window;
}

WebKitWebView* web_view(const Window& window) {
  assert_ui_thread();
  return window.impl()->view;
}

const WindowHandlers& Window::handlers() const { return impl_->handlers; }

Result<> Window::show() {
  if (!is_open()) return std::unexpected(closed_error());
  gtk_widget_show(GTK_WIDGET(impl_->window));
  return {};
}

Result<> Window::deiconify() {
  if (!is_open()) return std::unexpected(closed_error());
  gtk_window_deiconify(impl_->window);
  return {};
}

Result<> Window::present_and_focus() {
  if (!is_open()) return std::unexpected(closed_error());
  // A real timestamp lets the window manager's focus-stealing prevention accept the request.
  // Wayland has no server time: there GTK activates the window with the token of the launch
  // being handed over (the command line's platform data), where the compositor offers
  // xdg-activation.
  guint32 time = GDK_CURRENT_TIME;
  if (auto* gdk_window = gtk_widget_get_window(GTK_WIDGET(impl_->window));
      gdk_window && GDK_IS_X11_WINDOW(gdk_window))
    time = gdk_x11_get_server_time(gdk_window);
  gtk_window_present_with_time(impl_->window, time);
  return {};
}

Result<> Window::focus() {
  if (!is_open()) return std::unexpected(closed_error());
  auto result = present_and_focus();
  gtk_widget_grab_focus(GTK_WIDGET(impl_->view));
  return result;
}

Result<bool> Window::is_focused() const {
  if (!is_open()) return std::unexpected(closed_error());
  return static_cast<bool>(gtk_window_is_active(impl_->window));
}

Result<> Window::run_script(const std::string& script) {
  if (!is_open()) return std::unexpected(closed_error());
  webkit_web_view_evaluate_javascript(impl_->view, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
  return {};
}

Result<std::string> Window::url() const {
  if (!is_open()) return std::unexpected(closed_error());
  // The URI is null before content has begun loading.
  const char* uri = webkit_web_view_get_uri(impl_->view);
  if (!uri) return error("sayfanın adresi yok");
  return std::string(uri);
}

Result<> Window::navigate(const std::string& url) {
  if (!is_open()) return std::unexpected(closed_error());
  webkit_web_view_load_uri(impl_->view, url.c_str());
  return {};
}

Result<> Window::set_zoom(double level) {
  if (!is_open()) return std::unexpected(closed_error());
  webkit_web_view_set_zoom_level(impl_->view, level);
  return {};
}

Result<> Window::set_badge(const Image* badge) {
  if (!is_open()) return std::unexpected(closed_error());
  auto mark = badge ? pixbuf_from_image(*badge) : GRef<GdkPixbuf>();
  if (badge && !mark) return error("simge oluşturulamadı");
  impl_->badged = static_cast<bool>(mark);
  if (auto app = impl_->app.lock()) refresh_launcher_count(*app);
  if (!mark) {
    gtk_window_set_icon(impl_->window, nullptr);  // back to the application's default icon
    return {};
  }
  // The window's own icon becomes the product icon with the mark in its lower right quarter,
  // as a taskbar overlay sits on the button's icon.
  constexpr int kSize = 64;
  auto composite = GRef<GdkPixbuf>::adopt(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, kSize, kSize));
  if (!composite) return error("simge oluşturulamadı");
  gdk_pixbuf_fill(composite.get(), 0x00000000);
  GList* default_icons = gtk_window_get_default_icon_list();
  GdkPixbuf* largest = nullptr;
  for (GList* l = default_icons; l; l = l->next) {
    auto* icon = GDK_PIXBUF(l->data);
    if (!largest || gdk_pixbuf_get_width(icon) > gdk_pixbuf_get_width(largest)) largest = icon;
  }
  if (largest)
    gdk_pixbuf_composite(largest, composite.get(), 0, 0, kSize, kSize, 0, 0,
                         double(kSize) / gdk_pixbuf_get_width(largest),
                         double(kSize) / gdk_pixbuf_get_height(largest), GDK_INTERP_BILINEAR, 255);
  g_list_free(default_icons);
  constexpr int kBadge = kSize / 2;
  gdk_pixbuf_composite(mark.get(), composite.get(), kSize - kBadge, kSize - kBadge, kBadge, kBadge,
                       kSize - kBadge, kSize - kBadge, double(kBadge) / gdk_pixbuf_get_width(mark.get()),
                       double(kBadge) / gdk_pixbuf_get_height(mark.get()), GDK_INTERP_BILINEAR, 255);
  gtk_window_set_icon(impl_->window, composite.get());
  return {};
}

}  // namespace morvellan::platform
