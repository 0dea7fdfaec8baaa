// Fuzz target for the addresses handed to the desktop: the input is the text a page passes to
// "tarayici" (or a link it opens). No crash or sanitizer report; only an address that parses with
// an openable scheme goes out; anything but "mailto" goes as the parser serialised it; a "mailto"
// address keeps its address part, loses its fragment, and keeps exactly the header fields a mail
// program fills in (to, cc, bcc, subject, body, any case), as written and in their order, so
// "attach" never reaches the mail program; what goes out reads back as itself.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fail.hpp"
#include "navigation/open_externally.hpp"
#include "navigation/panel_address.hpp"
#include "platform/core/ascii.hpp"
#include "platform/desktop/opener.hpp"
#include "platform/url/url.hpp"

using namespace morvellan;
using fuzz::fail;

// open_externally.cpp hands addresses to the desktop through this; the fuzzer never opens one.
namespace morvellan::platform {
void open_with_default_app(const std::string&) { std::abort(); }
}  // namespace morvellan::platform

namespace {

std::vector<std::string_view> fields_of(std::string_view href) {
  std::vector<std::string_view> fields;
  href = href.substr(0, href.find('#'));
  const auto query = href.find('?');
  if (query == std::string_view::npos) return fields;
  auto rest = href.substr(query + 1);
  for (;;) {
    const auto end = rest.find('&');
    fields.push_back(rest.substr(0, end));
    if (end == std::string_view::npos) return fields;
    rest = rest.substr(end + 1);
  }
}

bool is_mail_field(std::string_view field) {
  const auto key = field.substr(0, field.find('='));
  for (std::string_view allowed : {"to", "cc", "bcc", "subject", "body"})
    if (platform::ascii_iequal(key, allowed)) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto href = external_url(input);
  const auto parsed = platform::parse_url(input);
  if (!href) {
    if (parsed && is_openable_scheme(parsed->scheme())) fail("an openable address was dropped", input);
    return 0;
  }
  if (!parsed || !is_openable_scheme(parsed->scheme()) || *href != parsed->href())
    fail("an address went out that isn't the parser's openable one", input, *href);

  const auto out = desktop_address(*href);
  if (desktop_address(out) != out) fail("the desktop address changes when read again", input, out);
  if (!href->starts_with("mailto:")) {
    if (out != *href) fail("a non-mail address was changed", input, out);
    return 0;
  }
  if (out.find('#') != std::string::npos) fail("a mail address kept its fragment", input, out);
  const auto head = std::string_view(*href).substr(0, href->find_first_of("?#"));
  if (!out.starts_with(head) || (out.size() > head.size() && out[head.size()] != '?'))
    fail("a mail address lost its address part", input, out);
  // The fields kept: exactly the mail fields of the original, in order, none empty.
  std::vector<std::string_view> expected;
  for (auto field : fields_of(*href))
    if (!field.empty() && is_mail_field(field)) expected.push_back(field);
  const auto kept = out.size() > head.size() ? fields_of(out) : std::vector<std::string_view>();
  if (kept != expected) fail("the mail fields kept are not the allowed ones as written", input, out);
  if (auto again = platform::parse_url(out); !again || again->scheme() != "mailto")
    fail("the mail address doesn't parse", input, out);
  return 0;
}
