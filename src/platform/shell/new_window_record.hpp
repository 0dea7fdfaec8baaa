// How each backend's build_window begins: no window before the shell is ready to make one, a
// label is one open window's at a time, and the new window's record starts with its label,
// handlers and application. `Record` is the backend's WindowImpl; `AppRecord`, its AppImpl, has
// a WindowRegistry `windows`. UI thread.
#pragma once

#include <memory>
#include <utility>

#include "platform/core/error.hpp"
#include "platform/shell/window.hpp"

namespace morvellan::platform {

template <class Record, class AppRecord>
Result<std::shared_ptr<Record>> new_window_record(const std::shared_ptr<AppRecord>& app, bool shell_ready,
                                                  WindowSettings& settings) {
  if (!shell_ready) return error("pencere sistemi hazır değil");
  if (app->windows.contains(settings.label))
    return error("\"" + settings.label + "\" etiketli bir pencere zaten açık");
  auto record = std::make_shared<Record>();
  record->label = settings.label;
  record->handlers = std::move(settings.handlers);
  record->app = app;
  return record;
}

}  // namespace morvellan::platform
