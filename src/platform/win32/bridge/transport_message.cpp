#include "win32/bridge/transport_message.hpp"

#include "platform/core/ascii.hpp"
#include "platform/url/url.hpp"
#include "platform/web/assets.hpp"

namespace morvellan::platform {
namespace {

std::optional<std::string_view> take_word(std::string_view& text) {
  const auto space = text.find(' ');
  if (space == std::string_view::npos || space == 0) return std::nullopt;
  auto word = text.substr(0, space);
  text.remove_prefix(space + 1);
  return word;
}

bool all_of(std::string_view text, bool (*pred)(char)) {
  if (text.empty()) return false;
  for (char c : text)
    if (!pred(c)) return false;
  return true;
}

// The origin the runtime gives a document at `url`. The asset scheme is registered with a host,
// so its documents have the tuple origin "morvellan://<host>" there, where the URL Standard
// (knowing nothing of the registration) says "null".
std::string origin_of(const Url& url) {
  if (url.scheme() == asset_scheme && url.has_host() && url.port().empty())
    return std::string(asset_scheme) + "://" + std::string(url.hostname());
  return url.origin();
}

}  // namespace

std::optional<TransportCall> parse_transport_message(std::string_view message, std::string_view source) {
  auto number = take_word(message);
  auto tag = take_word(message);
  auto claimed = take_word(message);
  if (!number || !tag || !claimed || number->size() > 16 || tag->size() > 64) return std::nullopt;
  if (!all_of(*number, [](char c) { return is_ascii_digit(c); }) ||
      !all_of(*tag, [](char c) { return is_ascii_hex_digit(c); }))
    return std::nullopt;
  std::string origin = "null";
  if (auto url = parse_url(source)) origin = origin_of(*url);
  if (*claimed != origin) origin = "null";
  return TransportCall{std::string(*tag) + " " + std::string(*number), std::move(origin), std::string(message)};
}

}  // namespace morvellan::platform
