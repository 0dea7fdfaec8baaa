#include "gtk/shell/spare_view.hpp"

#include "gtk/shell/app_impl.hpp"
#include "gtk/web/navigate_events.hpp"
#include "gtk/web/navigation_check.hpp"
#include "platform/core/ui_thread.hpp"

namespace morvellan::platform {
namespace {

// The spare is made this long after the start or after a window took the last one: the windows'
// pages have loaded by then and the user is at work in them, so its web process starts on an
// idle machine. (The engine also ends the whole client when a web process dies while it starts.)
constexpr guint kNextSpareDelaySeconds = 15;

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
  enable_navigate_events(view.get());
  for (auto& hook : app->hooks.view) hook(App(app), view.get());
  return view;
}

void run_page_hooks(const std::shared_ptr<AppImpl>& app, WebKitWebView* view) {
  for (auto& hook : app->hooks.page) hook(App(app), view);
}

}  // namespace

GRef<WebKitWebView> make_web_view(const std::shared_ptr<AppImpl>& app) {
  auto view = make_bare_web_view(app);
  run_page_hooks(app, view.get());
  return view;
}

SpareView::~SpareView() { clear(); }

void SpareView::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<AppImpl*>(data)->spare.ready_ = true;
}

void SpareView::on_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  auto& app = *static_cast<AppImpl*>(data);
  app.spare.drop();
  app.spare.schedule(app.shared_from_this());
}

void SpareView::drop() {
  connections_.clear();
  view_ = {};
  ready_ = false;
}

void SpareView::clear() {
  if (timer_) g_source_remove(timer_);
  timer_ = 0;
  drop();
}

void SpareView::prepare(const std::shared_ptr<AppImpl>& app) {
  assert_ui_thread();
  if (view_ || !app->context) return;
  view_ = make_bare_web_view(app);
  ready_ = false;
  // The handlers' data is the shell, which owns this spare: they go with it (connections_).
  auto* instance = view_.get();
  connections_.emplace_back(instance, g_signal_connect(instance, "load-changed", G_CALLBACK(on_load_changed), app.get()));
  connections_.emplace_back(
      instance, g_signal_connect(instance, "web-process-terminated", G_CALLBACK(on_process_ended), app.get()));
  // The engine starts a view's web process with its first load; an empty page costs nothing more,
  // and a page that later moves on from it stays in the same process.
  webkit_web_view_load_uri(instance, "about:blank");
}

void SpareView::schedule(const std::shared_ptr<AppImpl>& app) {
  assert_ui_thread();
  if (view_ || timer_) return;
  timer_ = g_timeout_add_seconds_full(
      G_PRIORITY_LOW, kNextSpareDelaySeconds,
      [](gpointer data) -> gboolean {
        auto& shell = *static_cast<AppImpl*>(data);
        shell.spare.timer_ = 0;
        shell.spare.prepare(shell.shared_from_this());
        return G_SOURCE_REMOVE;
      },
      app.get(), nullptr);  // the timer goes with the spare (clear())
}

GRef<WebKitWebView> SpareView::take(const std::shared_ptr<AppImpl>& app) {
  assert_ui_thread();
  if (!view_ || !ready_) return {};
  auto view = view_;
  drop();
  // Before the page moves on: the engine hands the scripts to the web process ahead of the
  // navigation, so the first page the window shows has them.
  run_page_hooks(app, view.get());
  schedule(app);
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
