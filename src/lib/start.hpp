// The start-up operation of the program: assembles the window shell and runs it.
#pragma once

namespace morvellan {

// Never returns: the process ends when the event loop finishes, or through the start failure.
[[noreturn]] void start();

}  // namespace morvellan
