/*
 * Turns a COM-allocated wide string into a std::string, converting before the buffer is freed.
 */
#include "win32/core/com.hpp"

#include <objbase.h>

#include "win32/core/wide.hpp"

namespace morvellan::platform {

std::string take_co_string(LPWSTR text) {
  if (!text) return {};
  std::string out = narrow(text);
  CoTaskMemFree(text);
  return out;
}

}  // namespace morvellan::platform
