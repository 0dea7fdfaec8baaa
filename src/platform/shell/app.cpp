#include "platform/shell/app.hpp"

#include <glib-unix.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "platform/core/fatal.hpp"
#include "platform/core/ui_thread.hpp"
#include "platform/url/url.hpp"
#include "platform/web/web_extension.hpp"
#include "platform/web/web_sandbox.hpp"
#include "shell/app_impl.hpp"

namespace morvellan::platform {

// ---- App: the handle ------------------------------------------------------------------------

Result<Window> App::create_window(WindowSettings settings) const {
  auto impl = impl_;
  return run_on_ui([impl, a = std::move(settings)]() mutable { return build_window(impl, std::move(a)); });
}

std::optional<Window> App::find_window(std::string_view label) const {
  assert_ui_thread();
  auto it = impl_->windows.find(label);
  if (it == impl_->windows.end()) return std::nullopt;
  return Window(it->second);
}

std::optional<Window> App::find_window(WebKitWebView* view) const {
  assert_ui_thread();
  for (auto& [label, p] : impl_->windows)
    if (p->view == view) return Window(p);
  return std::nullopt;
}

std::vector<Window> App::windows() const {
  assert_ui_thread();
  std::vector<Window> all;
  for (auto& [label, p] : impl_->windows) all.emplace_back(p);
  return all;
}

void App::save_placement() const {
  assert_ui_thread();
  if (!impl_->placement) return;
  for (auto& [label, p] : impl_->windows) record_window_state(*impl_, *p);
  impl_->placement->save();
}

GtkApplication* App::gtk() const { return impl_->gtk.get(); }
WebKitWebContext* App::web_context() const { return impl_->context.get(); }
const ShellSettings& App::settings() const { return impl_->settings; }

std::any& App::state_slot(std::type_index type) const {
  auto it = impl_->states.find(type);
  if (it == impl_->states.end()) fatal_exit("Yönetilen durum kayıtlı değil");
  return it->second;
}

// ---- Shell: building and running -----------------------------------------------------------

namespace {

// How long after telling the engine the test certificate again a refusal of it counts as real.
constexpr gint64 kTestTrustRenewalSpan = 10 * G_USEC_PER_SEC;

void allow_test_certificate(const AppImpl& app) {
  for (const auto& host : app.settings.trusted_hosts)
    webkit_web_context_allow_tls_certificate_for_host(app.context.get(), app.test_certificate.get(),
                                                      host.c_str());
}

GRef<WebKitWebContext> build_web_context(const ShellSettings& settings, WebSandboxProbe& sandbox_probe) {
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
  // user hears why in one line.
  if (auto sandbox = sandbox_probe.result(); sandbox) {
    if (auto dir = web_extension_dir()) enable_web_sandbox(context.get(), *dir);
  } else {
    std::fprintf(stderr,
                 "Morvellan: web içeriği korumalı alanda çalıştırılamıyor (%s); sayfalar korumalı alan "
                 "olmadan açılıyor\n",
                 sandbox.error().message.c_str());
  }

  return context;
}

void trust_test_certificate(AppImpl& app) {
  if (app.settings.test_certificate.empty()) return;
  GError* error = nullptr;
  app.test_certificate = GRef<GTlsCertificate>::adopt(
      g_tls_certificate_new_from_pem(app.settings.test_certificate.c_str(), -1, &error));
  if (!app.test_certificate) fatal_exit("Test sertifikası okunamadı: " + from_gerror(error).message);
  allow_test_certificate(app);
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
    impl->context = build_web_context(impl->settings, impl->sandbox_probe.value());
    trust_test_certificate(*impl);
    for (auto& hook : impl->context_hooks) hook(App(impl), impl->context.get());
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
                         [](gpointer data) { delete static_cast<std::weak_ptr<AppImpl>*>(data); });
}

}  // namespace

bool renew_test_trust(AppImpl& app, GTlsCertificate* certificate, const char* uri) {
  if (!app.test_certificate || !certificate || !uri ||
      !g_tls_certificate_is_same(certificate, app.test_certificate.get()))
    return false;
  const auto url = parse_url(uri);
  if (!url ||
      std::ranges::find(app.settings.trusted_hosts, url->hostname()) == app.settings.trusted_hosts.end())
    return false;
  const gint64 now = g_get_monotonic_time();
  if (app.test_trust_renewed_at != 0 && now - app.test_trust_renewed_at < kTestTrustRenewalSpan) return false;
  app.test_trust_renewed_at = now;
  allow_test_certificate(app);
  return true;
}

Shell::Shell(ShellSettings settings) : impl_(std::make_shared<AppImpl>()) {
  impl_->settings = std::move(settings);
  // Without a GPU the engine composites through software GL: on such machines each window's
  // first paint comes about 0.5 s later and takes about 85 MB more, for effects a panel page
  // doesn't need. With a GPU the engine's own default stays.
  if (!has_gpu())
    impl_->view_hooks.push_back([](App, WebKitWebView* view) {
      webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                       WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    });
}

void Shell::on_second_launch(std::function<void(App, std::vector<std::string>, std::string)> f) {
  impl_->second_launch = std::move(f);
}
void Shell::add_state(std::type_index type, std::any state) { impl_->states[type] = std::move(state); }
void Shell::add_context_hook(ContextHook f) { impl_->context_hooks.push_back(std::move(f)); }
void Shell::add_view_hook(ViewHook f) { impl_->view_hooks.push_back(std::move(f)); }

void Shell::add_page_hook(ViewHook f) { impl_->page_hooks.push_back(std::move(f)); }
void Shell::setup(std::function<Result<>(App)> f) { impl_->setup = std::move(f); }

Result<int> Shell::run() {
  mark_ui_thread();
  g_set_prgname(impl_->settings.id.c_str());
  g_set_application_name(impl_->settings.product_name.c_str());

  // The sandbox's trial runs while the display and the bus are set up.
  impl_->sandbox_probe.emplace(WebSandboxProbe::start());

  // GtkApplication's own start-up would end the process with a message of its own when the
  // display can't be opened; check first so the failure is reported as ours.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    return error(std::string("ekran açılamadı (DISPLAY=") + (display ? display : "") + ")");
  }

  impl_->gtk = GRef<GtkApplication>::adopt(
      gtk_application_new(impl_->settings.id.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE));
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

  GCharPtr placement_path(
      g_build_filename(g_get_user_config_dir(), impl_->settings.id.c_str(), "pencere-durumu.json", nullptr));
  impl_->placement = std::make_unique<WindowPlacement>(placement_path.get());
  impl_->placement->load();

  quit_on(SIGTERM, impl_);
  quit_on(SIGINT, impl_);

  int argc = 1;
  char name[] = "morvellan";
  char* argv[] = {name, nullptr};
  int code = g_application_run(app, argc, argv);

  // Windows still open (the loop was ended by a signal) are recorded as they are now.
  App(impl_).save_placement();
  return code;
}

}  // namespace morvellan::platform
