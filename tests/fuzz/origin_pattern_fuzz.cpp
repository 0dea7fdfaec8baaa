// Fuzz target for the access rules' readers: the input is a URL pattern, a calling frame's origin
// and a window label glob with a label (split at newlines). No crash or sanitizer report; an
// accepted pattern is an http(s) origin in the URL parser's canonical form, and compiles again to
// itself from that form; an origin is remote only when it is a serialised tuple origin; a pattern
// matches an origin exactly when scheme, host and port are equal; the glob agrees with a plain
// reference matcher; a denial always beats a grant.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fail.hpp"
#include "platform/bridge/access.hpp"

using namespace morvellan::platform;
using morvellan::fuzz::fail;

namespace {

constexpr std::string_view kLocalHost = "uygulama.invalid";

// Reference glob: '*' any run, '?' one character, by dynamic programming.
bool reference_glob(std::string_view pattern, std::string_view text) {
  std::vector<char> row(text.size() + 1, 0), next(text.size() + 1, 0);
  row[0] = 1;
  for (char p : pattern) {
    next.assign(text.size() + 1, 0);
    if (p == '*') {
      char any = 0;
      for (std::size_t j = 0; j <= text.size(); ++j) next[j] = any = any || row[j];
    } else {
      for (std::size_t j = 1; j <= text.size(); ++j) next[j] = row[j - 1] && (p == '?' || p == text[j - 1]);
    }
    row.swap(next);
  }
  return row[text.size()];
}

std::string_view line(std::string_view& rest) {
  const auto end = rest.find('\n');
  const auto part = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  auto rest = input;
  const auto pattern_text = line(rest);
  const auto origin_text = line(rest);
  const auto glob = line(rest);
  const auto label = line(rest);

  const auto pattern = compile_remote_pattern(pattern_text);
  if (pattern) {
    if (pattern->scheme != "https" && pattern->scheme != "http") fail("a pattern of another scheme", input);
    if (pattern->host.empty()) fail("a pattern without a host", input);
    for (char c : pattern->port)
      if (c < '0' || c > '9') fail("a port that is no number", input, pattern->port);
    const auto canonical = pattern->scheme + "://" + pattern->host +
                           (pattern->port.empty() ? "" : ":" + pattern->port) + "/*";
    const auto again = compile_remote_pattern(canonical);
    if (!again || again->scheme != pattern->scheme || again->host != pattern->host || again->port != pattern->port)
      fail("a pattern's canonical form compiles to another", input, canonical);
  } else if (!pattern.error().message.starts_with("URL deseni \"")) {
    fail("a refusal that doesn't name the pattern", input, pattern.error().message);
  }

  const auto caller = parse_origin(origin_text, kLocalHost);
  if (caller.kind == CallerOrigin::Kind::remote) {
    if (!caller.url || caller.url->origin() != origin_text) fail("a remote caller that isn't its origin", input);
  } else if (caller.url) {
    fail("a caller with an address that isn't remote", input);
  }
  if (caller.kind == CallerOrigin::Kind::local && origin_text != "morvellan://uygulama.invalid")
    fail("a local caller from elsewhere", input);

  if (pattern && caller.url) {
    const auto& url = *caller.url;
    const bool same = url.scheme() == pattern->scheme && url.hostname() == pattern->host && url.port() == pattern->port;
    if (pattern_matches(*pattern, url) != same) fail("a pattern matched another origin, or missed its own", input);
  }

  if (glob.size() <= 64 && label.size() <= 64 && glob_matches(glob, label) != reference_glob(glob, label))
    fail("the label glob disagrees with the reference", input);

  // One command granted by the pattern (or to local pages) in the window glob; denied or not.
  Grant grant{pattern ? std::optional(*pattern) : std::nullopt, {std::string(glob)}, {}};
  AccessTable table;
  table.allowed["bildir"].push_back(grant);
  const bool allowed = has_access(table, "bildir", caller, label, label);
  const bool expected = (pattern ? caller.url && pattern_matches(*pattern, *caller.url)
                                 : caller.kind == CallerOrigin::Kind::local) &&
                        glob_matches(glob, label);
  if (allowed != expected) fail("a grant decided otherwise than its pattern and glob", input);
  if (has_access(table, "rozet", caller, label, label)) fail("a command nobody granted was allowed", input);
  table.denied["bildir"].push_back(grant);
  if (has_access(table, "bildir", caller, label, label)) fail("a denial did not win", input);
  return 0;
}
