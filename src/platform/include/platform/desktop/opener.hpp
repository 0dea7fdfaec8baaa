// Opener service: hands an address to the desktop's default handler for its scheme, and a file
// to the file manager.
#pragma once

#include <string>

namespace morvellan::platform {

// Starts the default handler for `uri` and returns at once; a failure is dropped.
void open_with_default_app(const std::string& uri);

// Shows the file at `path` selected in its folder in the desktop's file manager
// (org.freedesktop.FileManager1); where none answers, opens the folder with its default handler.
// Returns at once; failures are dropped. UI thread.
void show_in_file_manager(const std::string& path);

}  // namespace morvellan::platform
