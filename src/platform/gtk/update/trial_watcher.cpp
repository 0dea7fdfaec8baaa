#include "gtk/update/trial_watcher.hpp"

#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "gtk/core/gobject.hpp"
#include "platform/core/system_error_text.hpp"

extern char** environ;

namespace morvellan::platform {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;


template <typename Number>
bool parse_number(std::string_view text, Number& value) {
  auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
  return code == std::errc() && end == text.data() + text.size();
}

// Waits until `channel` is readable or `until`; false at the deadline.
bool wait_readable(int channel, Clock::time_point until) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return false;
    pollfd entry{channel, POLLIN, 0};
    int n = poll(&entry, 1, static_cast<int>(std::min<long long>(left, 60'000)));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return true;  // the read that follows tells what happened
  }
}

// Until the process that held the instance guard's bus name has let it go (its connection closes
// with it, and the bus drops the name a moment later): the previous version started earlier would
// take itself for a second launch and hand over to a process that is gone.
void wait_until_name_is_free(const std::string& name, std::chrono::milliseconds limit) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  GErrorPtr dropped(error);
  if (!bus) return;
  const auto until = Clock::now() + limit;
  while (Clock::now() < until) {
    GError* call_error = nullptr;
    GVariantPtr reply(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &call_error));
    GErrorPtr call_dropped(call_error);
    if (!reply) break;
    gboolean owned = FALSE;
    g_variant_get(reply.get(), "(b)", &owned);
    if (!owned) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  g_object_unref(bus);
}

std::string outcome_text(TrialOutcome outcome, std::chrono::milliseconds deadline) {
  if (outcome == TrialOutcome::timed_out)
    return "Yeni sürüm ilk penceresini " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(deadline).count()) +
           " saniye içinde açmadı.";
  return "Yeni sürüm ilk penceresini açamadan kapandı.";
}

}  // namespace

Environment::Environment(std::string_view name, const std::string& value) {
  const std::string prefix = std::string(name) + "=";
  for (char** entry = environ; *entry; ++entry)
    if (!std::string_view(*entry).starts_with(prefix)) entries_.emplace_back(*entry);
  entries_.push_back(prefix + value);
  for (auto& entry : entries_) pointers_.push_back(entry.data());
  pointers_.push_back(nullptr);
}

Result<int> start_trial_watcher(const InstallPlace& location, const std::string& bus_name,
                                std::chrono::milliseconds deadline) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    return error("güncelleme gözcüsü hazırlanamadı: " + system_error_text(errno));
  // The watcher's end, under a number of its own in the watcher: dup2 onto it clears close-on-exec.
  const int watcher_end = std::max(ends[0], ends[1]) + 1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], watcher_end);

  // This executable: the previous version, now under <prefix>.eski.
  std::string self = (old_install_path(location) / "bin" / location.executable.filename()).string();
  std::string argument(watch_argument), channel = std::to_string(watcher_end), trial = std::to_string(getpid()),
                                        executable = location.executable.string(), name = bus_name,
                                        milliseconds = std::to_string(deadline.count());
  char* argv[] = {self.data(),       argument.data(), channel.data(),      trial.data(),
                  executable.data(), name.data(),     milliseconds.data(), nullptr};
  pid_t child = 0;
  int code = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  if (code != 0) {
    close(ends[0]);
    return error("güncelleme gözcüsü başlatılamadı: " + system_error_text(code));
  }
  // It forks the watcher proper and ends at once, so that the watcher is no child of the new
  // version, which would never collect it.
  int state = 0;
  pid_t done;
  while ((done = waitpid(child, &state, 0)) < 0 && errno == EINTR) {
  }
  if (done == child && !(WIFEXITED(state) && WEXITSTATUS(state) == 0)) {
    close(ends[0]);
    return error("güncelleme gözcüsü başlatılamadı");
  }
  return ends[0];
}

TrialOutcome watch_trial(int channel, pid_t trial, std::chrono::milliseconds deadline) {
  const auto until = Clock::now() + deadline;
  bool started = false;
  while (wait_readable(channel, until)) {
    char byte = 0;
    ssize_t n = recv(channel, &byte, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return started ? TrialOutcome::died : TrialOutcome::never_started;
    if (byte == trial_started) started = true;
    if (byte == trial_confirmed) return TrialOutcome::confirmed;
    if (byte == trial_called_off) return TrialOutcome::called_off;
  }
  // A new version that hangs in start-up is ended; its end of the channel closes with it.
  kill(trial, SIGKILL);
  const auto grace = Clock::now() + std::chrono::seconds(10);
  while (wait_readable(channel, grace)) {
    char byte = 0;
    ssize_t n = recv(channel, &byte, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
  }
  return TrialOutcome::timed_out;
}

int run_trial_watcher(int argc, char** argv) {
  int channel = -1;
  pid_t trial = 0;
  long long milliseconds = 0;
  if (argc != 7 || !parse_number(argv[2], channel) || !parse_number(argv[3], trial) ||
      !parse_number(argv[6], milliseconds) || channel < 3 || trial <= 1 || milliseconds <= 0)
    return 2;
  struct stat info;
  if (fstat(channel, &info) != 0 || !S_ISSOCK(info.st_mode)) return 2;
  auto location = install_place(argv[4]);
  if (!location) return 2;
  const std::string bus_name = argv[5];
  const std::chrono::milliseconds deadline(milliseconds);

  // The updating process waits for this one; the watcher proper goes on in a child of it.
  pid_t child = fork();
  if (child < 0) return 1;
  if (child > 0) _exit(0);

  const auto outcome = watch_trial(channel, trial, deadline);
  close(channel);
  if (outcome == TrialOutcome::confirmed) {
    remove_old_install(*location);
    return 0;
  }
  if (outcome == TrialOutcome::called_off) return 0;

  if (!roll_back_install(*location)) return 1;
  // Whoever ended the updating process asked for no new start; the next one is the old version.
  if (outcome == TrialOutcome::never_started) return 0;
  wait_until_name_is_free(bus_name, std::chrono::seconds(10));
  Environment environment(rolled_back_variable, outcome_text(outcome, deadline));
  std::string path = location->executable.string();
  char* arguments[] = {path.data(), nullptr};
  execve(path.c_str(), arguments, environment.get());
  return 1;
}

}  // namespace morvellan::platform
