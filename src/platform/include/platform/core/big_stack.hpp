// Runs a callable on a short-lived thread with a stack of a given size and waits for it.
#pragma once

#include <cstddef>
#include <functional>

#include "platform/core/error.hpp"

namespace morvellan::platform {

Result<> run_with_big_stack(std::size_t stack_size, std::function<void()> work);

}  // namespace morvellan::platform
