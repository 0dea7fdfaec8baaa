// Fuzz target for the URL parser: no crash or sanitizer report, and every serialisation is a fixed
// point that its components spell out. The input is "base\ninput" or just an input; newlines
// can't matter to the parser otherwise, as it drops them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/url/url.hpp"

using morvellan::platform::parse_url;
using morvellan::platform::Url;

namespace {

[[noreturn]] void fail(const char* reason, std::string_view input, std::string_view href) {
  std::fprintf(stderr, "%s\n  input: %.*s\n  href:  %.*s\n", reason, static_cast<int>(input.size()),
               input.data(), static_cast<int>(href.size()), href.data());
  std::abort();
}

void check(const Url& a, std::string_view input) {
  const std::string_view href = a.href();
  for (char c : href) {
    // Spaces stay only inside an opaque path; nothing else unprintable survives.
    if (static_cast<unsigned char>(c) >= 0x7f || static_cast<unsigned char>(c) < 0x20) {
      fail("href holds a control or non-ASCII byte", input, href);
    }
  }

  const auto reparsed = parse_url(href);
  if (!reparsed) fail("href does not parse", input, href);
  if (reparsed->href() != href) fail("href is not a fixed point", input, reparsed->href());

  // The components put back together give the serialisation.
  std::string rebuilt(a.protocol());
  if (a.has_host()) {
    rebuilt += "//";
    rebuilt += a.username();
    if (!a.password().empty()) rebuilt.append(":").append(a.password());
    if (!a.username().empty() || !a.password().empty()) rebuilt += "@";
    rebuilt += a.host();
  } else if (!a.has_opaque_path() && a.pathname().starts_with("//")) {
    rebuilt += "/.";
  }
  rebuilt += a.pathname();
  if (a.has_query()) rebuilt += a.search().empty() ? std::string_view("?") : a.search();
  if (a.has_fragment()) rebuilt += a.hash().empty() ? std::string_view("#") : a.hash();
  if (rebuilt != href) fail("components do not spell the href", input, rebuilt);

  if (a.port().empty() != !a.port_number().has_value()) fail("port text and number disagree", input, href);
  if (!a.has_host() && !a.host().empty()) fail("host text without a host", input, href);
  (void)a.origin();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto a = parse_url(text)) check(*a, text);

  const std::size_t sep = text.find('\n');
  if (sep == std::string_view::npos) return 0;
  const auto base = parse_url(text.substr(0, sep));
  if (!base) return 0;
  check(*base, text);
  if (const auto a = parse_url(text.substr(sep + 1), &*base)) check(*a, text);
  return 0;
}
