// The access-control record: the resolved table compiled in from the rules, made ready for the
// bridge's check.
#pragma once

#include "platform/bridge/access.hpp"

namespace morvellan {

// Compiles the table's URL patterns. The rules are constants that compile; a pattern that
// doesn't is a broken assumption and ends the program.
platform::AccessTable build_access_table();

}  // namespace morvellan
