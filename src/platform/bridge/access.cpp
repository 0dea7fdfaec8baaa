#include "platform/bridge/access.hpp"

#include <algorithm>

#include "platform/core/ascii.hpp"
#include "platform/web/assets.hpp"

namespace morvellan::platform {
namespace {

// Characters that make a URL Pattern component more than a literal (or that the subset can't
// express): wildcards, named groups, regular expressions, modifiers, escapes, user info, IPv6.
bool is_pattern_special_char(char c) {
  // Tested on the host after the port is split off: "*.example.com" fails by its star, and "[::1]"
  // by its bracket.
  return std::string_view("*:(){}?+\\@[]#/").find(c) != std::string_view::npos;
}

// A grant with a remote pattern applies to remote callers alone, and one without it to local
// callers alone. After that one label is enough: the window's or the view's.
bool matches(const Grant& grant, const CallerOrigin& origin, std::optional<std::string_view> window,
             std::optional<std::string_view> view) {
  if (grant.remote) {
    if (origin.kind != CallerOrigin::Kind::remote || !origin.url ||
        !pattern_matches(*grant.remote, *origin.url))
      return false;
  } else if (origin.kind != CallerOrigin::Kind::local) {
    return false;
  }
  auto any_label_matches = [](const std::vector<std::string>& patterns,
                              std::optional<std::string_view> label) {
    // A missing label matches no pattern, not even "*", so a caller outside a known window gets
    // nothing from a grant.
    return label && std::ranges::any_of(
                        patterns, [&](const std::string& pattern) { return glob_matches(pattern, *label); });
  };
  return any_label_matches(grant.windows, window) || any_label_matches(grant.views, view);
}

bool any_grant_matches(const std::map<std::string, std::vector<Grant>, std::less<>>& grants_by_command,
                       std::string_view command, const CallerOrigin& origin,
                       std::optional<std::string_view> window, std::optional<std::string_view> view) {
  auto it = grants_by_command.find(command);
  // No entry means no match: for the denials this blocks nothing, for the permissions it refuses
  // the command.
  if (it == grants_by_command.end()) return false;
  return std::ranges::any_of(it->second,
                             [&](const Grant& grant) { return matches(grant, origin, window, view); });
}

}  // namespace

Result<RemotePattern> compile_remote_pattern(std::string_view pattern) {
  auto unsupported = [&](std::string_view reason) {
    return error("URL deseni \"" + std::string(pattern) + "\" desteklenmiyor: " + std::string(reason));
  };
  auto sep = pattern.find("://");
  if (sep == std::string_view::npos) return unsupported("\"://\" yok");
  std::string scheme(pattern.substr(0, sep));
  if (scheme.empty() || !is_ascii_alpha(scheme.front()) || !std::ranges::all_of(scheme, [](char c) {
        return is_ascii_alnum(c) || c == '+' || c == '-' || c == '.';
      }))
    return unsupported("şema düz bir ad değil");
  scheme = ascii_lowered(scheme);
  if (scheme != "https" && scheme != "http")
    return unsupported("yalnızca http ve https kökenleri denetlenebilir");

  auto remaining = pattern.substr(sep + 3);
  auto path_start = remaining.find('/');
  auto authority = remaining.substr(0, path_start);
  // No path at all means any path, as "/*" does.
  auto path = path_start == std::string_view::npos ? std::string_view("/*") : remaining.substr(path_start);
  if (path != "/*") return unsupported("yol \"/*\" olmalı (arayan yalnızca kökeniyle bilinir)");

  auto port_sep = authority.rfind(':');
  auto host = authority.substr(0, port_sep);
  auto port = port_sep == std::string_view::npos ? std::string_view() : authority.substr(port_sep + 1);
  if (host.empty() || std::ranges::any_of(host, is_pattern_special_char))
    return unsupported("host düz bir ad değil");
  if (port_sep != std::string_view::npos &&
      (port.empty() || !std::ranges::all_of(port, is_ascii_digit<char>)))
    return unsupported("port düz bir sayı değil");

  // Canonical form as the URL parser gives it: lower-case and IDNA host, no default port.
  auto url = parse_url(scheme + "://" + std::string(authority) + "/");
  if (!url || !url->has_host() || url->hostname().empty()) return unsupported("host ya da port geçersiz");
  // The parser decodes escapes in a host: "%2A" would come out as a '*' the text above didn't show.
  if (std::ranges::any_of(url->hostname(), is_pattern_special_char)) return unsupported("host düz bir ad değil");
  return RemotePattern{scheme, std::string(url->hostname()), std::string(url->port())};
}

bool pattern_matches(const RemotePattern& pattern, const Url& url) {
  return url.scheme() == pattern.scheme && url.has_host() && url.hostname() == pattern.host &&
         url.port() == pattern.port && url.pathname().starts_with('/');
}

bool glob_matches(std::string_view pattern, std::string_view text) {
  std::size_t at_pattern = 0, at_text = 0;
  std::size_t star = std::string_view::npos, backtrack = 0;
  while (at_text < text.size()) {
    // A '*' is a wildcard first, also where the text holds a '*' itself.
    if (at_pattern < pattern.size() && pattern[at_pattern] == '*') {
      star = at_pattern++;
      backtrack = at_text;
    } else if (at_pattern < pattern.size() && (pattern[at_pattern] == '?' || pattern[at_pattern] == text[at_text])) {
      ++at_pattern;
      ++at_text;
    } else if (star != std::string_view::npos) {
      at_pattern = star + 1;
      at_text = ++backtrack;
    } else {
      return false;
    }
  }
  while (at_pattern < pattern.size() && pattern[at_pattern] == '*') ++at_pattern;
  return at_pattern == pattern.size();
}

CallerOrigin parse_origin(std::string_view origin, std::string_view local_asset_host) {
  std::string local = std::string(asset_scheme) + "://" + std::string(local_asset_host);
  if (origin == local) return {CallerOrigin::Kind::local, std::nullopt};
  // "null" (sandboxed, data and other opaque origins) and anything that isn't a serialised tuple
  // origin come from nowhere the rules can name.
  auto url = parse_url(std::string(origin) + "/");
  // The parsed URL must give back the same origin text. An origin with a path, upper-case host or
  // explicit default port differs from its serialised form and is turned away.
  if (!url || url->origin() != origin) return {};
  return {CallerOrigin::Kind::remote, std::move(url)};
}

// A matching denial wins however many permissions match, so the order of these two lookups must
// stay.
bool has_access(const AccessTable& table, std::string_view command, const CallerOrigin& origin,
                std::optional<std::string_view> window, std::optional<std::string_view> view) {
  if (any_grant_matches(table.denied, command, origin, window, view)) return false;
  return any_grant_matches(table.allowed, command, origin, window, view);
}

std::string access_error(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

}  // namespace morvellan::platform
