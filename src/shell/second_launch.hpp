// Second-launch hand-over: a later start of the program brings the main window to the front.
#pragma once

#include <string>
#include <vector>

#include "platform/shell/app.hpp"

namespace morvellan {

// The launch's arguments and working directory are ignored.
void handle_second_launch(platform::App app, const std::vector<std::string>& args,
                          const std::string& working_dir);

}  // namespace morvellan
