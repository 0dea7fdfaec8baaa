#include "platform/shell/app.hpp"

#include <glib-unix.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "gtk/core/glib_error.hpp"
#include "gtk/shell/activation_token.hpp"
#include "gtk/shell/app_impl.hpp"
#include "gtk/shell/application.hpp"
#include "gtk/shell/leave_check.hpp"
#include "gtk/web/asset_scheme.hpp"
#include "gtk/web/context_menu.hpp"
#include "gtk/web/downloads.hpp"
#include "gtk/web/web_extension.hpp"
#include "gtk/web/web_sandbox.hpp"
#include "platform/core/fatal.hpp"
#include "platform/core/ui_thread.hpp"
#include "platform/url/url.hpp"

// The handle's calls both backends answer alike, over the records included above.
#include "shell/app_handle.ipp"

namespace morvellan::platform {

// ---- The backend's access --------------------------------------------------------------------

GtkApplication* gtk_application(const App& app) { return app.impl()->gtk.get(); }
WebKitWebContext* web_context(const App& app) { return app.impl()->context.get(); }

std::optional<Window> find_window(const App& app, WebKitWebView* view) {
  assert_ui_thread();
  if (auto window =
          app.impl()->windows.find_if([view](const WindowImpl& record) { return record.view == view; }))
    return Window(window);
  return std::nullopt;
}

std::optional<Window> find_window(const App& app, GtkWindow* gtk_window) {
  assert_ui_thread();
  if (auto window = app.impl()->windows.find_if(
          [gtk_window](const WindowImpl& record) { return record.window == gtk_window; }))
    return Window(window);
  return std::nullopt;
}

void add_context_hook(Shell& shell, ContextHook hook) {
  shell.impl()->hooks.context.push_back(std::move(hook));
}
void add_view_hook(Shell& shell, ViewHook hook) { shell.impl()->hooks.view.push_back(std::move(hook)); }
void add_page_hook(Shell& shell, ViewHook hook) { shell.impl()->hooks.page.push_back(std::move(hook)); }

// ---- Shell: building and running -----------------------------------------------------------

namespace {

GRef<WebKitWebContext> build_web_context(const ShellSettings& settings, WebSandboxProbe& sandbox_probe,
                                         std::string& sandbox_failure) {
  GCharPtr data(g_build_filename(g_get_user_data_dir(), settings.id.c_str(), nullptr));
  GCharPtr cache(g_build_filename(g_get_user_cache_dir(), settings.id.c_str(), nullptr));
  auto data_manager = GRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
      "base-data-directory", data.get(), "base-cache-directory", cache.get(), nullptr));
  // Cookies only persist when told where: users stay signed in to the panel across starts.
  GCharPtr cookies(g_build_filename(data.get(), "cerezler.sqlite", nullptr));
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(data_manager.get()), cookies.get(),
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  auto context =
      GRef<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(data_manager.get()));
  // Only the page guard in the web processes tells a window's page from the frames in it.
  if (auto guard = connect_web_extensions(context.get()); !guard)
    fatal_exit("Morvellan başlatılamadı: " + guard.error().message);
  // Web processes render frames of other origins: each runs in the engine's sandbox, which must see
  // the guard's folder. Where no sandbox can start (a container without user namespaces), the
  // engine's launch would fail and leave every window blank: pages show unsandboxed, and the
  // user hears why in one line and in a bar of every window.
  if (auto sandbox = sandbox_probe.result(); sandbox) {
    if (auto dir = web_extension_dir()) enable_web_sandbox(context.get(), *dir);
  } else {
    sandbox_failure = sandbox.error().message;
    std::fprintf(stderr,
                 "Morvellan: web içeriği korumalı alanda çalıştırılamıyor (%s); sayfalar korumalı alan "
                 "olmadan açılıyor\n",
                 sandbox.error().message.c_str());
  }

  return context;
}

// Whether the web engine can draw on a GPU: a DRM render node this user may open.
bool has_gpu() {
  static const bool present = [] {
    Handle<GDir, g_dir_close> dir(g_dir_open("/dev/dri", 0, nullptr));
    if (!dir) return false;
    bool found = false;
    while (const char* name = g_dir_read_name(dir.get())) {
      GCharPtr path(g_build_filename("/dev/dri", name, nullptr));
      if (g_str_has_prefix(name, "renderD") && access(path.get(), R_OK | W_OK) == 0) found = true;
    }
    return found;
  }();
  return present;
}

int on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer data) {
  auto impl = static_cast<AppImpl*>(data)->shared_from_this();
  if (!impl->setup_done) {
    // The first command line is this process's own launch: run the set-up step once.
    impl->setup_done = true;
    // Shell::run started the sandbox's trial before it opened the display.
    impl->context = build_web_context(impl->settings, impl->sandbox_probe.value(), impl->sandbox_failure);
    if (auto trusted = impl->test_trust.start(impl->context.get(), impl->settings.test_certificate,
                                              impl->settings.trusted_hosts);
        !trusted)
      fatal_exit("Test sertifikası okunamadı: " + trusted.error().message);
    connect_downloads(impl->context.get(),
                      [weak = std::weak_ptr<AppImpl>(impl)](WebKitWebView* view) -> const WindowHandlers* {
                        auto app = weak.lock();
                        std::optional<Window> window = app ? find_window(App(app), view) : std::nullopt;
                        return window ? &window->handlers() : nullptr;
                      });
    for (auto& hook : impl->hooks.context) hook(App(impl), impl->context.get());
    if (impl->setup) {
      auto result = impl->setup(App(impl));
      if (!result) fatal_exit("Failed to setup app: " + result.error().message);
    }
    return 0;
  }
  // A later launch handed over by the instance guard.
  std::vector<std::string> args;
  int count = 0;
  GStrvPtr argv(g_application_command_line_get_arguments(command_line, &count));
  for (int i = 0; i < count; ++i) args.emplace_back(argv.get()[i]);
  const gchar* dir = g_application_command_line_get_cwd(command_line);
  if (impl->second_launch) impl->second_launch(App(impl), std::move(args), dir ? dir : "");
  return 0;
}

gboolean quit_on_signal(gpointer data) {
  // SIGTERM/SIGINT (log-out, kill) end the program like closing the last window: windows are
  // closed so their state is recorded, then the loop ends and the store is written.
  if (auto impl = static_cast<std::weak_ptr<AppImpl>*>(data)->lock(); impl && impl->gtk)
    g_application_quit(G_APPLICATION(impl->gtk.get()));
  return G_SOURCE_CONTINUE;
}

// The signal sources stay for the whole process (removing the last one would give the signal
// back its default action); each holds the shell only weakly.
void quit_on(int signal, const std::shared_ptr<AppImpl>& impl) {
  g_unix_signal_add_full(G_PRIORITY_DEFAULT, signal, quit_on_signal, new std::weak_ptr<AppImpl>(impl),
                         delete_as<std::weak_ptr<AppImpl>>);
}

// Actions carry program closures that may hold the application handle: dropped on "shutdown", at
// the end of g_application_run, the last moment the application is still registered (unregistered,
// it refuses to list its actions or change its menu bar).
void drop_program_actions(GApplication* app, gpointer) {
  gtk_application_set_menubar(GTK_APPLICATION(app), nullptr);
  GStrvPtr names(g_action_group_list_actions(G_ACTION_GROUP(app)));
  for (char** name = names.get(); name && *name; ++name) g_action_map_remove_action(G_ACTION_MAP(app), *name);
}

// Takes the shell down in order once the loop has ended: windows and their views, boxes still
// open, the spare, the hooks that hold program closures, then the web context and the
// application.
void shut_down(AppImpl& app) {
  for (auto& window : app.windows.all())
    if (window->window) gtk_widget_destroy(GTK_WIDGET(window->window));
  // A box has no parent window and is none of the application's, so the loop may end while one is
  // open; destroyed, it settles a wait on its answer as declined.
  std::vector<GRef<GtkWidget>> boxes;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l; l = l->next)
    if (GTK_IS_DIALOG(l->data)) boxes.push_back(GRef<GtkWidget>::share(GTK_WIDGET(l->data)));
  g_list_free(toplevels);
  for (auto& box : boxes) gtk_widget_destroy(box.get());
  app.spare.clear();
  app.hooks = {};
  app.setup = nullptr;
  app.second_launch = nullptr;
  app.command_line.disconnect();
  // It points at the context; a view the engine keeps a while longer may still report a refused
  // certificate, which then finds nothing to renew.
  app.test_trust = TestTrust{};
  app.context = {};
  app.gtk = {};
}

}  // namespace

Shell::Shell(ShellSettings settings, std::shared_ptr<ProgramState> state)
    : impl_(std::make_shared<AppImpl>()) {
  impl_->settings = std::move(settings);
  impl_->state = std::move(state);
  // Without a GPU the engine composites through software GL: on such machines each window's
  // first paint comes about 0.5 s later and takes about 85 MB more, for effects a panel page
  // doesn't need. With a GPU the engine's own default stays.
  if (!has_gpu())
    impl_->hooks.view.push_back([](const App&, WebKitWebView* view) {
      webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                       WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    });
}

void Shell::on_second_launch(std::function<void(App, std::vector<std::string>, std::string)> f) {
  impl_->second_launch = std::move(f);
}
void Shell::serve_assets(std::span<const Asset> table) {
  impl_->hooks.context.push_back([table](const App& app, WebKitWebContext* context) {
    register_asset_scheme(context, app.settings().local_asset_host, table);
  });
}

void Shell::set_context_menu(ContextMenuSettings settings) {
  auto shared = std::make_shared<const ContextMenuSettings>(std::move(settings));
  impl_->hooks.view.push_back(
      [shared](const App&, WebKitWebView* view) { attach_context_menu(view, shared); });
}

void Shell::check_spelling(std::vector<std::string> languages) {
  auto start = std::make_shared<SpellCheckingStart>(std::move(languages));
  impl_->hooks.context.push_back([start](const App&, WebKitWebContext* context) { start->start(context); });
  impl_->hooks.view.push_back([start](const App&, WebKitWebView* view) { start->watch(view); });
}

void Shell::set_page_guard_data(PageGuardData data) {
  impl_->hooks.context.push_back([data = std::move(data)](const App&, WebKitWebContext* context) {
    set_web_extension_data(context, data);
  });
}

void Shell::setup(std::function<Result<>(App)> f) { impl_->setup = std::move(f); }

Result<int> Shell::run() {
  mark_ui_thread();
  // Before any thread of the shell's own starts: it changes the environment.
  const std::string activation_token = take_activation_token();
  g_set_prgname(impl_->settings.id.c_str());
  g_set_application_name(impl_->settings.product_name.c_str());

  // The sandbox's trial runs while the display and the bus are set up.
  impl_->sandbox_probe.emplace(WebSandboxProbe::start());

  // GTK's own order of display backends: Wayland where the session is Wayland, else X11.
  // GtkApplication's own start-up would end the process with a message of its own when the
  // display can't be opened; check first so the failure is reported as ours.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* wayland = g_getenv("WAYLAND_DISPLAY");
    const char* display = g_getenv("DISPLAY");
    return error(std::string("ekran açılamadı (WAYLAND_DISPLAY=") + (wayland ? wayland : "") +
                 ", DISPLAY=" + (display ? display : "") + ")");
  }

  impl_->gtk = GRef<GtkApplication>::adopt(new_application(impl_->settings.id, activation_token));
  if (!impl_->gtk) return error("uygulama kimliği geçersiz: " + impl_->settings.id);
  auto* app = G_APPLICATION(impl_->gtk.get());
  impl_->command_line =
      SignalConnection(app, g_signal_connect(app, "command-line", G_CALLBACK(on_command_line), impl_.get()));

  // Instance guard first: a later launch hands its command line over and ends before any
  // other part of the shell starts.
  GError* error_ = nullptr;
  if (!g_application_register(app, nullptr, &error_)) return std::unexpected(from_gerror(error_));
  if (g_application_get_is_remote(app)) {
    int argc = 1;
    char name[] = "morvellan";
    char* argv[] = {name, nullptr};
    g_application_run(app, argc, argv);
    return 0;
  }
  // Without a session bus every launch believes it is the first; the per-user lock catches
  // that. A running instance that can't be reached is not handed anything.
  if (!impl_->lock.acquire(impl_->settings.id)) return 0;
  use_activation_token(activation_token);

  GCharPtr placement_path(
      g_build_filename(g_get_user_config_dir(), impl_->settings.id.c_str(), "pencere-durumu.json", nullptr));
  impl_->placement = std::make_unique<WindowPlacement>(placement_path.get());
  impl_->placement->load();

  quit_on(SIGTERM, impl_);
  quit_on(SIGINT, impl_);

  int argc = 1;
  char name[] = "morvellan";
  char* argv[] = {name, nullptr};
  g_signal_connect(app, "shutdown", G_CALLBACK(drop_program_actions), nullptr);
  int code = g_application_run(app, argc, argv);
  // Work posted from now on, or still queued, is destroyed unrun: a worker waiting on it stops
  // waiting, so the task pools can be joined at exit.
  close_ui_queue();

  // Windows still open (the loop was ended by a signal) are recorded as they are now.
  App(impl_).save_placement();
  shut_down(*impl_);
  return code;
}

}  // namespace morvellan::platform
