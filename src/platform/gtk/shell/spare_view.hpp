// The spare web view: one view made ahead of need whose web process is already running, so the
// next window doesn't wait for a process to start. It shows an empty page and is handed to the
// next window that opens on a web address; another is made a little later, when the machine is
// idle again. Internal to the window shell.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "gtk/core/gobject.hpp"

namespace morvellan::platform {

struct AppImpl;

// A new web view with everything every view of the shell carries (view and page hooks, guard
// watch).
GRef<WebKitWebView> make_web_view(const std::shared_ptr<AppImpl>& app);

class SpareView {
 public:
  SpareView() = default;
  ~SpareView();
  SpareView(const SpareView&) = delete;
  SpareView& operator=(const SpareView&) = delete;

  // Makes the spare now, unless there is one.
  void prepare(const std::shared_ptr<AppImpl>& app);
  // Makes the spare a few seconds from now, unless there is one or one is on its way.
  void schedule(const std::shared_ptr<AppImpl>& app);
  // The spare, when its process is up, with the page hooks run; it is the caller's from then on,
  // and the next is scheduled. Null when there is none ready.
  GRef<WebKitWebView> take(const std::shared_ptr<AppImpl>& app);
  // Whether a spare is there with its process up: the next window on a web address takes it.
  bool ready() const { return view_ && ready_; }
  // Drops the spare and any planned one (the shell is ending).
  void clear();

 private:
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
  static void on_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data);
  void drop();

  GRef<WebKitWebView> view_;
  std::vector<SignalConnection> connections_;
  bool ready_ = false;
  guint timer_ = 0;
};

// Moves a view taken from the spare on to `url`, leaving no trace of its empty page in the history.
void open_in_spare_view(WebKitWebView* view, const std::string& url);

}  // namespace morvellan::platform
