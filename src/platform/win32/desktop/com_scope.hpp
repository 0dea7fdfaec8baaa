// COM for the calling thread for as long as a scope needs it, whatever the thread had before
// (the UI thread has its single-threaded apartment from the shell; other threads may have none).
#pragma once

#include <objbase.h>

namespace morvellan::platform {

class ComScope {
 public:
  // A thread that already chose its apartment (the UI thread is single-threaded for the web
  // view) keeps it: RPC_E_CHANGED_MODE means COM is there, and this scope must not end it.
  explicit ComScope(DWORD apartment = COINIT_MULTITHREADED) {
    const HRESULT result = CoInitializeEx(nullptr, apartment);
    owns_ = SUCCEEDED(result);
    usable_ = owns_ || result == RPC_E_CHANGED_MODE;
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  ~ComScope() {
    if (owns_) CoUninitialize();
  }
  bool usable() const { return usable_; }

 private:
  bool owns_ = false;
  bool usable_ = false;
};

}  // namespace morvellan::platform
