#include "platform/update/trial.hpp"

#include <fcntl.h>
#include <gtk/gtk.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "gtk/shell/shell_gtk.hpp"
#include "gtk/update/trial_watcher.hpp"
#include "platform/update/probe.hpp"

namespace morvellan::platform {
namespace {

// The new version's end of the channel to its watcher; -1 when this start is no trial or has
// confirmed. Read and written on the UI thread only, after main() has set it.
int trial_channel = -1;
std::optional<std::string> rolled_back_reason;

// The channel the environment names: a socket, never one of the standard streams. Taken out of
// the environment and made close-on-exec before anything starts a child (a web process holding
// it would keep the watcher from seeing this process end).
int take_trial_channel() {
  const char* value = std::getenv(trial_channel_variable);
  if (!value) return -1;
  const std::string_view text(value);
  int channel = -1;
  auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), channel);
  unsetenv(trial_channel_variable);
  if (code != std::errc() || end != text.data() + text.size() || channel < 3) return -1;
  struct stat info;
  if (fstat(channel, &info) != 0 || !S_ISSOCK(info.st_mode)) return -1;
  if (fcntl(channel, F_SETFD, FD_CLOEXEC) != 0) return -1;
  const char byte = trial_started;
  if (send(channel, &byte, 1, MSG_NOSIGNAL) != 1) {
    close(channel);
    return -1;
  }
  return channel;
}

void confirm_trial() {
  if (trial_channel < 0) return;
  const char byte = trial_confirmed;
  // A watcher that is gone leaves the previous tree to the next start; no signal for that.
  (void)send(trial_channel, &byte, 1, MSG_NOSIGNAL);
  close(trial_channel);
  trial_channel = -1;
}

gboolean on_first_map(GtkWidget*, GdkEvent*, gpointer) {
  confirm_trial();
  return FALSE;
}

}  // namespace

std::optional<int> run_updater_entry(int argc, char** argv) {
  if (is_probe_run(argc, argv)) return 0;
  if (argc >= 2 && argv[1] == watch_argument) return run_trial_watcher(argc, argv);
  trial_channel = take_trial_channel();
  if (const char* reason = std::getenv(rolled_back_variable)) {
    rolled_back_reason = reason;
    unsetenv(rolled_back_variable);
  }
  return std::nullopt;
}

bool confirm_trial_when_shown(const App& app, const std::string& label) {
  if (trial_channel < 0) return false;
  auto window = app.find_window(label);
  GtkWindow* gtk = window ? gtk_window(*window) : nullptr;
  // Without that window nothing confirms: the watcher's deadline decides.
  if (!gtk) return true;
  // "map-event" is the display server's word that the window is on screen, not GTK's intent.
  g_signal_connect(gtk, "map-event", G_CALLBACK(on_first_map), nullptr);
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(gtk));
  if (surface && gdk_window_is_viewable(surface)) confirm_trial();
  return true;
}

std::optional<std::string> rolled_back_update() { return rolled_back_reason; }

}  // namespace morvellan::platform
