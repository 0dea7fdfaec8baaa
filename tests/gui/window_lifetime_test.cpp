// What a closed window leaves behind: the window shell's real windows, web views and menu bar on a
// display (ctest runs it under xvfb-run), without the client around them. Every toolkit and engine
// object the shell made for a window must be finalized once the window has closed, and the shell's
// record of it released: one reference kept anywhere (a record, a signal's data, the spare) keeps
// the view and everything under it alive for the rest of the run, a few dozen kilobytes a window.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gtk/core/gobject.hpp"
#include "gtk/shell/app_impl.hpp"
#include "platform/core/ui_thread.hpp"
#include "platform/desktop/menu.hpp"

namespace morvellan::platform {
namespace {

// Runs the main loop until `done` holds or 20 s have passed.
template <class F>
bool run_loop_until(F done) {
  const gint64 deadline = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
  while (!done()) {
    if (g_get_monotonic_time() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    if (!g_main_context_pending(nullptr)) g_usleep(1000);
  }
  return true;
}

// Counts the finalized objects it was attached to. Object data goes in g_object_finalize, after
// dispose: a weak reference would already fire when the window is destroyed, even while some
// reference still keeps the object's memory.
struct Finalized {
  int count = 0;
  void watch(gpointer object) {
    g_object_set_data_full(G_OBJECT(object), "morvellan-test-finalized", this,
                           [](gpointer data) { ++static_cast<Finalized*>(data)->count; });
  }
};

// The window's menu bar, which GtkApplicationWindow makes from the application's menu as an
// internal child.
GtkWidget* menu_bar_of(GtkWindow* window) {
  GtkWidget* found = nullptr;
  gtk_container_forall(
      GTK_CONTAINER(window),
      [](GtkWidget* child, gpointer data) {
        if (GTK_IS_MENU_BAR(child)) *static_cast<GtkWidget**>(data) = child;
      },
      &found);
  return found;
}

class WindowLifetimeTest : public testing::Test {
 protected:
  void SetUp() override {
    mark_ui_thread();
    app_ = std::make_shared<AppImpl>();
    app_->settings.id = "com.tessaro.morvellan.pencere-omru";
    app_->settings.local_asset_host = "uygulama.invalid";
    // Not unique: no bus is needed, and registering runs the start-up windows need.
    app_->gtk = GRef<GtkApplication>::adopt(gtk_application_new(app_->settings.id.c_str(), G_APPLICATION_NON_UNIQUE));
    ASSERT_TRUE(g_application_register(G_APPLICATION(app_->gtk.get()), nullptr, nullptr));
    app_->context = GRef<WebKitWebContext>::adopt(webkit_web_context_new_ephemeral());
    // Every window gets the application's menu bar, the window actions and the shortcut handler.
    auto menu = build_menu({Submenu{"&Dosya", {CustomItem{"yeni", "Yeni pencere", "Ctrl+N"}, PredefinedItem::close_window}},
                            Submenu{"&Düzen", {PredefinedItem::copy, PredefinedItem::paste}}});
    ASSERT_TRUE(menu) << menu.error().message;
    ASSERT_TRUE(set_app_menu(App(app_), *menu));
  }

  void TearDown() override {
    for (auto& window : app_->windows.all())
      if (window->window) gtk_widget_destroy(GTK_WIDGET(window->window));
    app_->spare.clear();
    gtk_application_set_menubar(app_->gtk.get(), nullptr);
    app_->context = {};
    app_->gtk = {};
  }

  Window open(const std::string& label) {
    auto window = build_window(app_, WindowSettings{.label = label, .url = "about:blank", .title = label,
                                                    .width = 400, .height = 300});
    EXPECT_TRUE(window) << window.error().message;
    return *window;
  }

  std::shared_ptr<AppImpl> app_;
};

TEST_F(WindowLifetimeTest, ClosedWindowsLeaveNoViewWindowMenuBarOrRecord) {
  Finalized views, windows, menu_bars;
  std::vector<std::weak_ptr<WindowImpl>> records;
  int opened = 0;
  auto open_and_watch = [&](const std::string& label) {
    auto window = open(label);
    ASSERT_TRUE(run_loop_until([&] { return menu_bar_of(gtk_window(window)) != nullptr; })) << label;
    views.watch(web_view(window));
    windows.watch(gtk_window(window));
    menu_bars.watch(menu_bar_of(gtk_window(window)));
    records.push_back(window.impl());
    ++opened;
  };

  // A window that makes its own view, then one that takes the spare view (its web process
  // already up), then one more of its own.
  open_and_watch("p-1");
  app_->spare.prepare(app_);
  ASSERT_TRUE(run_loop_until([&] { return app_->spare.ready(); })) << "the spare view's page never loaded";
  open_and_watch("p-2");
  EXPECT_FALSE(app_->spare.ready()) << "the second window did not take the spare view";
  open_and_watch("p-3");
  ASSERT_FALSE(HasFatalFailure());

  // Closed as the user closes them, through the window's close request.
  for (auto& window : app_->windows.all()) gtk_window_close(window->window);
  ASSERT_TRUE(run_loop_until([&] { return app_->windows.all().empty(); }));

  EXPECT_TRUE(run_loop_until([&] { return views.count == opened; }))
      << views.count << " of " << opened << " web views finalized";
  EXPECT_TRUE(run_loop_until([&] { return windows.count == opened; }))
      << windows.count << " of " << opened << " windows finalized";
  EXPECT_TRUE(run_loop_until([&] { return menu_bars.count == opened; }))
      << menu_bars.count << " of " << opened << " menu bars finalized";
  for (const auto& record : records) EXPECT_TRUE(record.expired()) << "the shell still holds a window's record";
}

}  // namespace
}  // namespace morvellan::platform

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
