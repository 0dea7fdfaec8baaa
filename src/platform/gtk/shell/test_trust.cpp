/*
 * Makes a web context accept one extra certificate for a fixed list of hosts, and repeats that
 * grant when a load is refused over the same certificate. `start` comes first: it stores the
 * context, hosts and certificate that the other methods work from.
 */
#include "gtk/shell/test_trust.hpp"

#include <algorithm>

#include "gtk/core/glib_error.hpp"
#include "platform/url/url.hpp"

namespace morvellan::platform {
namespace {

// How long after telling the engine the test certificate again a refusal of it counts as real.
constexpr gint64 kRenewalSpan = 10 * G_USEC_PER_SEC;

}  // namespace

Result<> TestTrust::start(WebKitWebContext* context, const std::string& pem, std::vector<std::string> hosts) {
  context_ = context;
  hosts_ = std::move(hosts);
  if (pem.empty()) return {};
  GError* error = nullptr;
  certificate_ = GRef<GTlsCertificate>::adopt(g_tls_certificate_new_from_pem(pem.c_str(), -1, &error));
  if (!certificate_) return std::unexpected(from_gerror(error));
  allow();
  return {};
}

void TestTrust::allow() {
  for (const auto& host : hosts_)
    webkit_web_context_allow_tls_certificate_for_host(context_, certificate_.get(), host.c_str());
}

bool TestTrust::renew(GTlsCertificate* certificate, const char* uri) {
  if (!certificate_ || !certificate || !uri || !g_tls_certificate_is_same(certificate, certificate_.get()))
    return false;
  const auto url = parse_url(uri);
  if (!url || std::ranges::find(hosts_, url->hostname()) == hosts_.end()) return false;
  const gint64 now = g_get_monotonic_time();
  // After a renewal at 100 s, a refusal at 104 s returns false and one at 110 s renews again.
  // Refusals in between leave the time unchanged, so they don't lengthen the wait.
  if (renewed_at_ != 0 && now - renewed_at_ < kRenewalSpan) return false;
  renewed_at_ = now;
  allow();
  return true;
}

}  // namespace morvellan::platform
