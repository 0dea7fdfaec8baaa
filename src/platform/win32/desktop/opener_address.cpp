#include "win32/desktop/opener_address.hpp"

#include <array>

#include "platform/url/url.hpp"

namespace morvellan::platform {

std::optional<std::string> openable_address(std::string_view uri) {
  constexpr std::array<std::string_view, 5> kSchemes{"http", "https", "mailto", "tel", "sms"};
  auto url = parse_url(uri);
  if (!url) return std::nullopt;
  for (auto scheme : kSchemes)
    // The serialisation, never the text as given: a scheme of two or more letters keeps
    // ShellExecute from reading it as a drive, and the parser has taken out what a shell could
    // read as more than one argument (blanks and quotes in special URLs are escaped).
    if (url->scheme() == scheme) return std::string(url->href());
  return std::nullopt;
}

}  // namespace morvellan::platform
