#include "platform/core/fatal.hpp"

#include <cstdio>
#include <cstdlib>

// Windows ends the process through its fail-fast service instead (win32/core/fatal.cpp).
#ifndef _WIN32
namespace morvellan::platform {

void fatal_exit(std::string_view report) {
  // No unwinding and nothing saved: the process state is not trusted any more.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(report.size()), report.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace morvellan::platform
#endif
