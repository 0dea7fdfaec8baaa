// Handing addresses to the desktop. The decisions about which addresses go there are in
// panel_address.cpp, which the web-process guard links without this.
#include "navigation/open_externally.hpp"

#include <array>

#include "navigation/panel_address.hpp"
#include "platform/core/ascii.hpp"
#include "platform/desktop/opener.hpp"

namespace morvellan {
namespace {

constexpr std::string_view kMailto = "mailto:";
constexpr std::array<std::string_view, 5> kMailFields{"to", "cc", "bcc", "subject", "body"};

// The name ends at the first "="; without one, find gives npos and the whole field counts as the
// name.
bool is_mail_field(std::string_view field) {
  const auto key = field.substr(0, field.find('='));
  for (auto allowed : kMailFields)
    if (platform::ascii_iequal(key, allowed)) return true;
  return false;
}

}  // namespace

std::string desktop_address(std::string_view href) {
  if (!href.starts_with(kMailto)) return std::string(href);
  // The fragment is cut first, so a "?" or "&" inside it isn't taken for part of the query.
  href = href.substr(0, href.find('#'));
  const auto query = href.find('?');
  std::string result(href.substr(0, query));
  if (query == std::string_view::npos) return result;
  // Turns into "&" only once a field is kept, so dropping the first field leaves "?" for the next,
  // and dropping them all leaves no "?" behind.
  char separator = '?';
  std::string_view rest = href.substr(query + 1);
  while (true) {
    const auto end = rest.find('&');
    const auto field = rest.substr(0, end);
    if (!field.empty() && is_mail_field(field)) {
      result += separator;
      result += field;
      separator = '&';
    }
    if (end == std::string_view::npos) break;
    rest = rest.substr(end + 1);
  }
  return result;
}

void open_externally(std::string_view text) {
  if (auto url = external_url(text)) platform::open_with_default_app(desktop_address(*url));
}

}  // namespace morvellan
