// A minimal check for the Windows test programs: failures are counted and reported on standard
// error, and the program's exit code is the number of failures.
#pragma once

#include <cstdio>
#include <string>

#include "win32/core/wide.hpp"

namespace morvellan::test {

// The function-local static of an inline function is one counter for the whole program, however
// many source files include this header. The reference lets fail() raise it and main return it.
inline int& failures() {
  static int count = 0;
  return count;
}

inline void fail(const char* file, int line, const std::string& what) {
  ++failures();
  std::fprintf(stderr, "%s:%d: FAILED: %s\n", file, line, what.c_str());
}

// CHECK_EQ picks one of these overloads by operand type. A bool converts to long long, so a failed
// true prints as 1.
inline std::string show(const std::wstring& text) { return "\"" + platform::narrow(text) + "\""; }
inline std::string show(const std::string& text) { return "\"" + text + "\""; }
inline std::string show(long long value) { return std::to_string(value); }

}  // namespace morvellan::test

// The do/while makes the macro a single statement that needs its semicolon, even in an unbraced
// if. A failure is only counted and execution goes on, so callers guard later uses themselves.
#define CHECK(condition)                                                       \
  do {                                                                         \
    if (!(condition)) ::morvellan::test::fail(__FILE__, __LINE__, #condition); \
  } while (0)

// Each operand is bound once, so an expression with side effects runs once; the context is built
// only on failure. A width of 31 gives "badge width: 31 != 32".
#define CHECK_EQ(actual, expected, context)                                                          \
  do {                                                                                               \
    const auto& check_actual_ = (actual);                                                            \
    const auto& check_expected_ = (expected);                                                        \
    if (!(check_actual_ == check_expected_))                                                         \
      ::morvellan::test::fail(__FILE__, __LINE__,                                                    \
                              std::string(context) + ": " + ::morvellan::test::show(check_actual_) + \
                                  " != " + ::morvellan::test::show(check_expected_));                \
  } while (0)
