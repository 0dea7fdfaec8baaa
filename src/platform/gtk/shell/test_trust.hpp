// The test build's certificate, trusted by the web context for the record's hosts only; release
// builds have none and trust nothing extra.
#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "gtk/core/gobject.hpp"
#include "platform/core/error.hpp"

namespace morvellan::platform {

class TestTrust {
 public:
  // Reads the PEM certificate (empty: nothing to trust) and tells `context` to trust it for
  // `hosts`. An unreadable certificate is an error.
  Result<> start(WebKitWebContext* context, const std::string& pem, std::vector<std::string> hosts);

  // Whether a load refused for `certificate` is the test certificate on a host it is trusted for,
  // which the engine has forgotten (a new network process): if so, the trust is told again and
  // the caller loads the page again. At most once in a few seconds, so a real refusal still shows.
  bool renew(GTlsCertificate* certificate, const char* uri);

 private:
  void allow();

  WebKitWebContext* context_ = nullptr;  // borrowed: the shell's context outlives this
  GRef<GTlsCertificate> certificate_;
  std::vector<std::string> hosts_;
  gint64 renewed_at_ = 0;  // monotonic µs; 0 before the first renewal
};

}  // namespace morvellan::platform
