// How a fuzz target reports a broken promise: what broke, the input and a detail, then an abort
// that libFuzzer keeps as a finding.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace morvellan::fuzz {

[[noreturn]] inline void fail(const char* reason, std::string_view input, std::string_view detail = {}) {
  std::fprintf(stderr, "%s\n  input:  %.*s\n  detail: %.*s\n", reason, static_cast<int>(input.size()),
               input.data(), static_cast<int>(detail.size()), detail.data());
  std::abort();
}

}  // namespace morvellan::fuzz
