#include "platform/web/web_sandbox.hpp"

#include <sys/un.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <string_view>

#include "platform/core/gobject.hpp"

namespace morvellan::platform {
namespace {

// The engine was built with these paths; it looks nowhere else.
constexpr const char* kLauncher = "/usr/bin/bwrap";
constexpr const char* kDbusFilter = "/usr/bin/xdg-dbus-proxy";
// Where, under the runtime folder, the engine puts the D-Bus filter's socket (the longest name).
constexpr const char* kFilterSocket = "/webkitgtk/bus-proxy-XXXXXX";

std::string first_line(std::string_view text) {
  while (!text.empty() && (text.front() == '\n' || text.front() == ' ')) text.remove_prefix(1);
  return std::string(text.substr(0, text.find('\n')));
}

}  // namespace

Result<> probe_web_sandbox() {
  for (const char* program : {kLauncher, kDbusFilter}) {
    if (access(program, X_OK) != 0) return error(std::string(program) + " yok");
  }
  // The D-Bus filter listens on a socket the engine names under the runtime folder. Where that
  // name is longer than a socket address holds, the filter can't listen, the launcher can't find
  // the socket, and the engine aborts the whole client on its first web process.
  const std::string runtime = g_get_user_runtime_dir();
  if (runtime.size() + std::string_view(kFilterSocket).size() >= sizeof(sockaddr_un::sun_path))
    return error("çalışma klasörünün yolu çok uzun (" + runtime + ")");
  // The namespaces the launcher asks for: where user namespaces are off (some containers) or the
  // kernel refuses them, this fails as the engine's own launch would, leaving windows blank.
  const char* argv[] = {
      kLauncher, "--unshare-all", "--die-with-parent", "--ro-bind", "/", "/", "--dev", "/dev",
      "--proc",  "/proc",         "/bin/true",         nullptr};
  char* err_text = nullptr;
  int status = 0;
  GError* spawn_error = nullptr;
  const gboolean spawned =
      g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr,
                   static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_CLOEXEC_PIPES), nullptr,
                   nullptr, nullptr, &err_text, &status, &spawn_error);
  GCharPtr owned_err(err_text);
  if (!spawned) return std::unexpected(from_gerror(spawn_error));
  if (!g_spawn_check_wait_status(status, nullptr)) {
    auto reason = first_line(err_text ? err_text : "");
    return error(reason.empty() ? std::string(kLauncher) + " çalışmadı" : reason);
  }
  return {};
}

void enable_web_sandbox(WebKitWebContext* context, const std::filesystem::path& visible) {
  // Sandboxed, the engine carries the accessibility bus into each web process through a proxy,
  // also where the user turned accessibility off (NO_AT_BRIDGE): the web process then warns on
  // stderr that it can't reach the proxy. An empty address tells the engine there is no bus.
  if (g_getenv("NO_AT_BRIDGE") && !g_getenv("WEBKIT_A11Y_BUS_ADDRESS"))
    g_setenv("WEBKIT_A11Y_BUS_ADDRESS", "", TRUE);
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_add_path_to_sandbox(context, visible.c_str(), TRUE);
}

}  // namespace morvellan::platform
