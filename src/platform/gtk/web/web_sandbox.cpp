#include "gtk/web/web_sandbox.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "gtk/core/gobject.hpp"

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

WebSandboxProbe WebSandboxProbe::start() {
  WebSandboxProbe probe;
  for (const char* program : {kLauncher, kDbusFilter}) {
    if (access(program, X_OK) != 0) {
      probe.outcome_ = error(std::string(program) + " yok");
      return probe;
    }
  }
  // The D-Bus filter listens on a socket the engine names under the runtime folder. Where that
  // name is longer than a socket address holds, the filter can't listen, the launcher can't find
  // the socket, and the engine aborts the whole client on its first web process.
  const std::string runtime = g_get_user_runtime_dir();
  if (runtime.size() + std::string_view(kFilterSocket).size() >= sizeof(sockaddr_un::sun_path)) {
    probe.outcome_ = error("çalışma klasörünün yolu çok uzun (" + runtime + ")");
    return probe;
  }
  // The namespaces the launcher asks for: where user namespaces are off (some containers) or the
  // kernel refuses them, this fails as the engine's own launch would, leaving windows blank.
  const char* argv[] = {
      kLauncher, "--unshare-all", "--die-with-parent", "--ro-bind", "/", "/", "--dev", "/dev",
      "--proc",  "/proc",         "/bin/true",         nullptr};
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    probe.outcome_ = error(std::string("boru açılamadı: ") + g_strerror(errno));
    return probe;
  }
  // posix_spawn, not fork: the process already maps the whole engine, and a fork copies its page
  // tables (then every page the UI thread writes next), about 10 ms of the start here.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, kLauncher, &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
    probe.outcome_ = error(std::string(kLauncher) + " başlatılamadı: " + g_strerror(spawned));
    return probe;
  }
  probe.stderr_fd_ = pipe_fds[0];
  probe.pid_ = pid;
  return probe;
}

WebSandboxProbe::WebSandboxProbe(WebSandboxProbe&& other) noexcept
    : outcome_(std::move(other.outcome_)), pid_(std::exchange(other.pid_, 0)),
      stderr_fd_(std::exchange(other.stderr_fd_, -1)) {}

WebSandboxProbe::~WebSandboxProbe() {
  if (pid_) (void)result();
}

Result<> WebSandboxProbe::result() {
  if (outcome_) return *outcome_;
  // Everything it says first, then its end: it can't block on a full pipe while waited for.
  std::string said;
  char buffer[1024];
  for (;;) {
    const ssize_t n = read(stderr_fd_, buffer, sizeof buffer);
    if (n > 0) said.append(buffer, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EINTR) break;
  }
  close(stderr_fd_);
  stderr_fd_ = -1;
  int status = 0;
  pid_t waited = -1;
  do {
    waited = waitpid(pid_, &status, 0);
  } while (waited < 0 && errno == EINTR);
  pid_ = 0;
  if (waited < 0 || !g_spawn_check_wait_status(status, nullptr)) {
    auto reason = first_line(said);
    outcome_ = error(reason.empty() ? std::string(kLauncher) + " çalışmadı" : reason);
  } else {
    outcome_ = Result<>{};
  }
  return *outcome_;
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
