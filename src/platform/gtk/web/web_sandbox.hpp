// The engine's sandbox around web processes: each runs in namespaces of its own (bubblewrap),
// seeing a read-only view of the system plus the folders the client names. Web processes render
// frames of other origins inside panel pages, so they get no more of the machine than they need.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/error.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace morvellan::platform {

// Whether a sandbox can start on this machine: the engine's launcher and D-Bus filter are
// installed and a trial sandbox with every namespace the launcher asks for runs. The error says
// why not (a missing program, no user namespaces in a container...).
//
// The trial starts with start() and is asked with result(): it takes some tens of milliseconds,
// which pass while the program opens its display and its bus.
class WebSandboxProbe {
 public:
  static WebSandboxProbe start();

  WebSandboxProbe(WebSandboxProbe&& other) noexcept;
  WebSandboxProbe& operator=(WebSandboxProbe&&) = delete;
  WebSandboxProbe(const WebSandboxProbe&) = delete;
  WebSandboxProbe& operator=(const WebSandboxProbe&) = delete;
  // Waits for a trial nobody asked about.
  ~WebSandboxProbe();

  // Waits for the trial if it still runs; the same answer every time.
  Result<> result();

 private:
  WebSandboxProbe() = default;

  std::optional<Result<>> outcome_;
  int pid_ = 0;          // the trial's launcher, until it has been waited for
  int stderr_fd_ = -1;   // what it says on failure
};

// Turns the sandbox on for every web process of `context`, with `visible` (read-only) inside it.
// Must run before the context starts its first web process.
void enable_web_sandbox(WebKitWebContext* context, const std::filesystem::path& visible);

}  // namespace morvellan::platform
