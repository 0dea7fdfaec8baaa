#include "shell/second_launch.hpp"

namespace morvellan {

void handle_second_launch(platform::App app, const std::vector<std::string>&, const std::string&) {
  auto main_window = app.find_window("main");
  if (!main_window) return;
  // Each step is tried even when the one before failed; nothing is reported.
  (void)main_window->show();
  (void)main_window->deiconify();
  (void)main_window->present_and_focus();
}

}  // namespace morvellan
