#include "shell/spare_view.hpp"

#include "platform/core/ui_thread.hpp"
#include "platform/web/navigation_check.hpp"
#include "shell/app_impl.hpp"

namespace morvellan::platform {
namespace {

// The spare is made this long after the start or after a window took the last one: the windows'
// pages have loaded by then and the user is at work in them, so its web process starts on an
// idle machine. (The engine also ends the whole client when a web process dies while it starts.)
constexpr guint kNextSpareDelaySeconds = 15;

void drop_spare(AppImpl& app) {
  if (!app.spare) return;
  g_signal_handlers_disconnect_by_data(app.spare.get(), &app);
  app.spare = {};
  app.spare_ready = false;
}

void on_spare_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<AppImpl*>(data)->spare_ready = true;
}

void on_spare_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  auto& app = *static_cast<AppImpl*>(data);
  drop_spare(app);
  schedule_spare_view(app.shared_from_this());
}

// A view with what every view carries from the start, but not yet what its pages need.
GRef<WebKitWebView> make_bare_web_view(const std::shared_ptr<AppImpl>& app) {
  assert_ui_thread();
  // A content manager of its own per view: the engine then gives each view a web process of its
  // own, so a crash takes one window.
  auto content_manager = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  auto view = GRef<WebKitWebView>::adopt(
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app->context.get(),
                                   "user-content-manager", content_manager.get(), nullptr)));
  watch_page_guard(view.get());
  for (auto& hook : app->view_hooks) hook(App(app), view.get());
  return view;
}

void run_page_hooks(const std::shared_ptr<AppImpl>& app, WebKitWebView* view) {
  for (auto& hook : app->page_hooks) hook(App(app), view);
}

}  // namespace

GRef<WebKitWebView> make_web_view(const std::shared_ptr<AppImpl>& app) {
  auto view = make_bare_web_view(app);
  run_page_hooks(app, view.get());
  return view;
}

void prepare_spare_view(const std::shared_ptr<AppImpl>& app) {
  assert_ui_thread();
  if (app->spare || !app->context) return;
  app->spare = make_bare_web_view(app);
  app->spare_ready = false;
  g_signal_connect(app->spare.get(), "load-changed", G_CALLBACK(on_spare_load_changed), app.get());
  g_signal_connect(app->spare.get(), "web-process-terminated", G_CALLBACK(on_spare_process_ended), app.get());
  // The engine starts a view's web process with its first load; an empty page costs nothing more,
  // and a page that later moves on from it stays in the same process.
  webkit_web_view_load_uri(app->spare.get(), "about:blank");
}

void schedule_spare_view(const std::shared_ptr<AppImpl>& app) {
  assert_ui_thread();
  if (app->spare || app->spare_timer) return;
  app->spare_timer = g_timeout_add_seconds_full(
      G_PRIORITY_LOW, kNextSpareDelaySeconds,
      [](gpointer data) -> gboolean {
        if (auto shell = static_cast<std::weak_ptr<AppImpl>*>(data)->lock()) {
          shell->spare_timer = 0;
          prepare_spare_view(shell);
        }
        return G_SOURCE_REMOVE;
      },
      new std::weak_ptr<AppImpl>(app),
      [](gpointer data) { delete static_cast<std::weak_ptr<AppImpl>*>(data); });
}

GRef<WebKitWebView> take_spare_view(const std::shared_ptr<AppImpl>& app) {
  assert_ui_thread();
  if (!app->spare || !app->spare_ready) return {};
  auto view = app->spare;
  drop_spare(*app);
  // Before the page moves on: the engine hands the scripts to the web process ahead of the
  // navigation, so the first page the window shows has them.
  run_page_hooks(app, view.get());
  schedule_spare_view(app);
  return view;
}

void open_in_spare_view(WebKitWebView* view, const std::string& url) {
  // Replacing the empty page rather than loading over it keeps it out of the history: Back never
  // lands on a blank page.
  if (url.find_first_of("'\\\n\r") == std::string::npos) {
    const std::string script = "location.replace('" + url + "')";
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  } else {
    webkit_web_view_load_uri(view, url.c_str());
  }
}

}  // namespace morvellan::platform
