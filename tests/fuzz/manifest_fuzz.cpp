// Fuzz target for the update manifest reader: the input is the manifest as the server sends it.
// No crash or sanitizer report; whether it is an error does not depend on the running version;
// an offered release has a version that parses and is greater than the running one, and the
// same release is offered to an older client; nothing offered means the manifest's version is
// not greater. The input read as a version must order consistently against other versions.
#include <compare>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/update/manifest.hpp"
#include "platform/update/version.hpp"

using namespace morvellan::platform;

namespace {

[[noreturn]] void fail(const char* reason, std::string_view input, std::string_view detail = {}) {
  std::fprintf(stderr, "%s\n  input:  %.*s\n  detail: %.*s\n", reason, static_cast<int>(input.size()),
               input.data(), static_cast<int>(detail.size()), detail.data());
  std::abort();
}

SemanticVersion version(std::string_view text) {
  auto v = parse_version(text);
  if (!v) fail("a fixed version does not parse", text);
  return *v;
}

std::strong_ordering reversed(std::strong_ordering order) { return 0 <=> order; }

void check_version(std::string_view input) {
  auto v = parse_version(input);
  if (!v) return;
  if (compare_versions(*v, *v) != 0) fail("a version is not equal to itself", input);
  for (std::string_view other :
       {"0.0.0-0", "1.4.0-beta.2", "1.4.0", "1.4.0+build.7", "18446744073709551615.0.1"}) {
    auto o = version(other);
    if (compare_versions(*v, o) != reversed(compare_versions(o, *v)))
      fail("versions do not order both ways alike", input, other);
  }
  // Build metadata never takes part in precedence.
  auto without_build = parse_version(input.substr(0, input.find('+')));
  if (!without_build || compare_versions(*v, *without_build) != 0)
    fail("build metadata changes precedence", input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_version(input);

  static const SemanticVersion running = version("1.4.0");
  static const SemanticVersion lowest = version("0.0.0-0");
  auto offer = parse_manifest(input, platform_key(), running);
  auto any_offer = parse_manifest(input, platform_key(), lowest);
  if (offer.has_value() != any_offer.has_value())
    fail("whether the manifest reads depends on the version", input);
  if (!offer) {
    if (offer.error().message.empty()) fail("an error without a message", input);
    return 0;
  }

  if (*offer) {
    auto offered = parse_version((*offer)->version);
    if (!offered) fail("an offered version does not parse", input, (*offer)->version);
    if (compare_versions(*offered, running) <= 0)
      fail("an offered version is not newer", input, (*offer)->version);
    if (!*any_offer || (*any_offer)->version != (*offer)->version || (*any_offer)->url != (*offer)->url ||
        (*any_offer)->signature != (*offer)->signature)
      fail("an older client is offered something else", input);
  } else if (*any_offer) {
    auto offered = parse_version((*any_offer)->version);
    if (!offered) fail("an offered version does not parse", input, (*any_offer)->version);
    if (compare_versions(*offered, running) > 0) fail("a newer version was not offered", input);
  }
  return 0;
}
