// The embedded configuration: built once at start from the record compiled into the program, the
// one place that reads that record (tests build it the same way).
#pragma once

#include <string>

#include "navigation/program_config.hpp"
#include "platform/shell/app.hpp"

namespace morvellan {

struct PackageInfo {
  std::string name;
  std::string version;
  unsigned version_major = 0, version_minor = 0, version_patch = 0;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct Config {
  platform::ShellSettings shell;
  PackageInfo package;
  ProgramConfig program;  // what the program folders get, as managed state or arguments
};

// Assembles the record from the compiled-in constants. A constant that doesn't hold is a broken
// assumption and ends the program.
Config build_config();

}  // namespace morvellan
