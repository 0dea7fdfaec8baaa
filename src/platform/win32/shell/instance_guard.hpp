// The instance guard on Windows: one running client per user, keyed on the application
// identifier. The first instance holds a named mutex in the session's namespace, named by the
// identifier and the user's SID, and a message-only window of the same name that takes the
// hand-over of a later launch (its arguments and working directory) as WM_COPYDATA.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/error.hpp"

namespace morvellan::platform {

// A later launch: its command line and working directory.
using LaunchHandler = std::function<void(std::vector<std::string> args, std::string dir)>;

class InstanceGuard {
 public:
  enum class Outcome {
    first,        // this process holds the guard
    handed_over,  // another instance runs and took this launch's command line
    unreachable,  // another instance holds the guard but didn't answer
  };

  InstanceGuard() = default;
  ~InstanceGuard();
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;

  // The guard for `id`; when another instance holds it, this launch is handed to it.
  Outcome acquire(const std::string& id);
  // The first instance: starts taking later launches, on the calling (UI) thread.
  Result<> listen(LaunchHandler on_launch);
  // Stops taking them (the end of the run); the guard itself goes with the process.
  void stop_listening();

  // The hand-over's wire form, apart for tests: UTF-16 texts, each ended by a zero, the working
  // directory first. Nothing for a malformed message.
  static std::wstring encode(const std::vector<std::wstring>& args, const std::wstring& dir);
  static bool decode(const void* data, std::size_t size, std::vector<std::string>& args, std::string& dir);

 private:
  HANDLE mutex_ = nullptr;
  HWND window_ = nullptr;
  std::wstring name_;
  LaunchHandler on_launch_;
};

}  // namespace morvellan::platform
