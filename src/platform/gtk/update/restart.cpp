#include "platform/update/restart.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

#include "gtk/core/gobject.hpp"
#include "gtk/shell/shell_gtk.hpp"
#include "gtk/update/trial_watcher.hpp"
#include "platform/core/system_error_text.hpp"
#include "platform/core/ui_thread.hpp"
#include "platform/update/probe.hpp"

extern char** environ;

namespace morvellan::platform {
namespace {


void bus_name_call(GDBusConnection* connection, const char* method, const std::string& name) {
  GVariant* parameters = std::string_view(method) == "RequestName"
                             ? g_variant_new("(su)", name.c_str(), 4u /* DBUS_NAME_FLAG_DO_NOT_QUEUE */)
                             : g_variant_new("(s)", name.c_str());
  // The outcome is not needed: the bus has answered, whatever it said.
  GError* error = nullptr;
  GVariantPtr response(g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method, parameters,
      nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error));
  GErrorPtr dropped(error);
}

// The failure, and whether the old version is back.
Error rolled_back(const InstallPlace& location, const std::string& failure) {
  if (auto r = roll_back_install(location); !r) return Error{failure + "; " + r.error().message};
  return Error{failure + "; önceki sürüm yerine geri kondu"};
}

}  // namespace

Result<> probe_executable(const std::filesystem::path& executable, std::chrono::milliseconds timeout) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
  std::string path = executable.string();
  std::string argument(probe_argument);
  char* argv[] = {path.data(), argument.data(), nullptr};
  pid_t child = 0;
  // glibc reports a failed exec (missing file, wrong format) as posix_spawn's own result.
  int code = posix_spawn(&child, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (code != 0) return error("yeni sürüm başlatılamadı: " + system_error_text(code));

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int state = 0;
  for (;;) {
    pid_t done = waitpid(child, &state, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) return error("yeni sürüm beklenemedi: " + system_error_text(errno));
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(child, SIGKILL);
      waitpid(child, &state, 0);
      return error("yeni sürüm başlarken yanıt vermedi");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFEXITED(state) && WEXITSTATUS(state) == 0) return {};
  if (WIFEXITED(state))
    return error("yeni sürüm başlatılamadı (çıkış kodu " + std::to_string(WEXITSTATUS(state)) + ")");
  return error("yeni sürüm başlarken çöktü (sinyal " + std::to_string(WTERMSIG(state)) + ")");
}

Result<> restart(const App& app, const InstallPlace& location, std::chrono::milliseconds probe_timeout) {
  if (auto probe = probe_executable(location.executable, probe_timeout); !probe)
    return std::unexpected(rolled_back(location, probe.error().message));

  // The new version is on trial until its first window is on screen; the watcher keeps the old
  // tree until then and puts it back when it doesn't get there.
  auto channel = start_trial_watcher(location, app.settings().id);
  if (!channel) return std::unexpected(rolled_back(location, channel.error().message));

  // Ending the program this way skips the end of the event loop: save the windows' places here.
  // The check runs off the UI thread; window geometry is read on it.
  run_on_ui([&] { app.save_placement(); });
  // The new process must find the name free, or it would take itself for a second launch and
  // hand over to a process that is gone. The bus answers only once the name is released.
  GDBusConnection* connection =
      gtk_application(app) ? g_application_get_dbus_connection(G_APPLICATION(gtk_application(app))) : nullptr;
  const std::string& name = app.settings().id;
  if (connection) bus_name_call(connection, "ReleaseName", name);

  // The channel is the new version's: kept across the exec and named in its environment.
  Environment environment(trial_channel_variable, std::to_string(*channel));
  fcntl(*channel, F_SETFD, 0);

  std::string path = location.executable.string();
  char* argv[] = {path.data(), nullptr};
  execve(path.c_str(), argv, environment.get());
  int code = errno;

  // Still the old version: the watcher stands down, and the old tree comes back here.
  const char called_off = trial_called_off;
  (void)send(*channel, &called_off, 1, MSG_NOSIGNAL);
  close(*channel);
  if (connection) bus_name_call(connection, "RequestName", name);
  return std::unexpected(rolled_back(location, "yeni sürüm başlatılamadı: " + system_error_text(code)));
}

}  // namespace morvellan::platform
