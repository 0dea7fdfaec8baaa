/*
 * Raises a window by showing, deiconifying and focusing it, in that order, with "main" as the
 * fallback label.
 */
#include "shell/bring_forward.hpp"

namespace morvellan {

void bring_forward(platform::Window window) {
  (void)window.show();
  (void)window.deiconify();
  (void)window.present_and_focus();
}

void bring_window_forward(const platform::App& app, std::string_view label) {
  auto window = app.find_window(label);
  if (!window) window = app.find_window("main");
  if (window) bring_forward(*window);
}

}  // namespace morvellan
