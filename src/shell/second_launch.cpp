/*
 * Looks up the window named "main" and brings it forward; without one, nothing happens.
 */
#include "shell/second_launch.hpp"

#include "shell/bring_forward.hpp"

namespace morvellan {

void handle_second_launch(platform::App app, const std::vector<std::string>&, const std::string&) {
  auto main_window = app.find_window("main");
  if (!main_window) return;
  bring_forward(*main_window);
}

}  // namespace morvellan
