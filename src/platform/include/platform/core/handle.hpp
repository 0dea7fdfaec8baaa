// A move-only owner of a C handle with its release function (archive*, GError*, CURL* …).
#pragma once

#include <memory>

namespace morvellan::platform {

template <auto Release>
struct Releaser {
  template <class T>
  void operator()(T* p) const {
    if (p) Release(p);
  }
};
template <class T, auto Release>
using Handle = std::unique_ptr<T, Releaser<Release>>;

}  // namespace morvellan::platform
