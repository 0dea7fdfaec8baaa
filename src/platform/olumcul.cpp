#include "platform/olumcul.hpp"

#include <cstdio>
#include <cstdlib>

namespace morvellan::platform {

void olumcul_cikis(std::string_view rapor) {
  // No unwinding and nothing saved: the process state is not trusted any more.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(rapor.size()), rapor.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace morvellan::platform
