// A panel window as the program sees it: a handle to one top-level GTK window with one web view,
// the settings it is built from, and the decisions the program hands the platform.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/error.hpp"
#include "platform/url/url.hpp"
#include "platform/web/policy.hpp"

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _GdkPixbuf GdkPixbuf;

namespace morvellan::platform {

// A download the web view asks to start: its address and the destination it proposes.
struct DownloadRequest {
  std::string url;
  std::string suggested_path;  // absolute path, may be empty
};

// A download that ended: where the file is (if anywhere) and whether it succeeded.
struct DownloadResult {
  std::string url;
  std::optional<std::string> path;
  bool succeeded = false;
};

// What the program attaches to a window; all called on the UI thread. A handler left empty
// leaves the choice to the web view.
struct WindowHandlers {
  // Navigations of the window's page the engine asks about: each that the page guard can't have
  // checked yet (every one while no guard watches the page, frames included; new-window requests).
  // Also told of each request for the page's own document the guard stopped; that verdict
  // changes nothing, the load has already failed.
  std::function<NavigationDecision(const NavigationFacts&)> navigation;
  // The response to a navigation of the page or of a frame in it, before anything is shown.
  std::function<ResponseDecision(const ResponseFacts&)> response;
  // A load of the page that failed (not one stopped on purpose): what shows instead.
  std::function<LoadFailureVerdict(const LoadFailureFacts&)> load_failed;
  // The window's web process ended unasked (a crash, too much memory): what the window shows now.
  // Without a handler the view stays blank.
  std::function<WebProcessEndVerdict(const WebProcessEndFacts&)> web_process_ended;
  // A download that starts, before anything is written: a refused one ends there, silently.
  std::function<DownloadDecision(const DownloadFacts&)> download_started;
  // Returns the destination path to use; nullopt keeps the proposed one.
  std::function<std::optional<std::string>(const DownloadRequest&)> download_requested;
  std::function<void(const DownloadResult&)> download_finished;
};

struct WindowSettings {
  std::string label;
  // An absolute URL, or the path of an embedded page ("index.html").
  std::string url;
  std::string title;
  int width = 0, height = 0;
  int min_width = 0, min_height = 0;
  WindowHandlers handlers;
};

struct WindowImpl;

// A cheap, copyable handle to a window. Once the window is closed every operation fails.
// Operations must be called on the UI thread; debug builds stop at once where one is not. The
// label may be read anywhere.
class Window {
 public:
  explicit Window(std::shared_ptr<WindowImpl> impl) : impl_(std::move(impl)) {}

  const std::string& label() const;
  bool is_open() const;

  Result<> show();
  Result<> deiconify();
  Result<> present_and_focus();
  Result<> focus();
  Result<bool> is_focused() const;
  Result<> run_script(const std::string& script);
  Result<std::string> url() const;
  Result<> navigate(const std::string& url);
  Result<> set_zoom(double level);
  // Overlay mark on the window's own icon (_NET_WM_ICON); null clears it.
  Result<> set_badge(GdkPixbuf* badge);

  GtkWindow* gtk_window() const;
  WebKitWebView* web_view() const;
  // The handlers the window was built with (downloads reach them through the web view).
  const WindowHandlers& handlers() const;

 private:
  std::shared_ptr<WindowImpl> impl_;
};

}  // namespace morvellan::platform
