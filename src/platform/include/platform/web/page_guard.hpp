// The page guard, a module loaded into every web process: a request of a window's own page for
// an address the program refuses never leaves the process, and the window hears which it was.
// The module has no compiled-in configuration: the UI process hands it text values when each web
// process starts, and the program turns them into its verdict.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/url/url.hpp"

namespace morvellan::platform {

// Text values the UI process hands the guard of each web process when it starts.
using PageGuardData = std::map<std::string, std::string>;

// Whether the window's own page may load `url`: the program's verdict, asked in the web process.
using MainFramePolicy = std::function<bool(const Url& url)>;

// Defined by the program, linked into the module: the verdict the guard applies, from the values
// the UI process handed over (Shell::set_page_guard_data). Called once in each web process.
MainFramePolicy page_guard_policy(const PageGuardData& data);

}  // namespace morvellan::platform
