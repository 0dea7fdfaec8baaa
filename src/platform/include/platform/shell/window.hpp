// A panel window as the program sees it: a handle to one top-level window with one web view,
// the settings it is built from, and the decisions the program hands the platform.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/error.hpp"
#include "platform/core/image.hpp"
#include "platform/url/url.hpp"
#include "platform/web/policy.hpp"

namespace morvellan::platform {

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
// Operations must be called on the UI thread; the process stops at once where one is not. The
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
  // Overlay mark on the window's taskbar entry (on Linux its own icon); null clears it.
  Result<> set_badge(const Image* badge);

  // The handlers the window was built with (downloads reach them through the web view).
  const WindowHandlers& handlers() const;

  // The backend's record of the window, opaque to the program.
  const std::shared_ptr<WindowImpl>& impl() const { return impl_; }

 private:
  std::shared_ptr<WindowImpl> impl_;
};

}  // namespace morvellan::platform
