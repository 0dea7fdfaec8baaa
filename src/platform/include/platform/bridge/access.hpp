// Access control of page calls: the resolved table, URL patterns for remote pages, window-label
// globs, and the check that runs before any command is dispatched.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/url/url.hpp"

namespace morvellan::platform {

// A compiled URL pattern of the form "<scheme>://<host>[:<port>]/*": scheme and host exactly,
// the port exactly (empty: the scheme's default port), any path, query and fragment, any user.
struct RemotePattern {
  std::string scheme;
  std::string host;
  std::string port;
};

// Compiles a pattern by the URL Pattern rules for the subset above. Patterns that would need more
// (wildcards or groups in scheme, host or port, a user, a narrower path, a query or fragment) are
// refused: the caller is known only by its origin, so nothing narrower than an origin can be
// checked honestly.
Result<RemotePattern> compile_remote_pattern(std::string_view pattern);
bool pattern_matches(const RemotePattern& pattern, const Url& url);

// Glob over window labels: '*' any run of characters, '?' one character, everything else itself.
bool glob_matches(std::string_view pattern, std::string_view text);

// One grant: the pages it covers and the windows or web views it applies to.
struct Grant {
  std::optional<RemotePattern> remote;  // nullopt: the program's own local pages
  std::vector<std::string> windows;
  std::vector<std::string> views;
};

// Command name -> the grants that allow it, and those that deny it (a matching denial wins).
struct AccessTable {
  std::map<std::string, std::vector<Grant>, std::less<>> allowed;
  std::map<std::string, std::vector<Grant>, std::less<>> denied;
};

// Where a call comes from, as the engine reports the calling frame's origin.
struct CallerOrigin {
  enum class Kind { local, remote, none } kind = Kind::none;
  std::optional<Url> url;  // for remote pages: the origin as a URL ("https://host:port/")
};

// `origin` is the calling frame's serialised origin ("null" for sandboxed and data frames). Local
// pages are those of the asset scheme on the local asset host.
CallerOrigin parse_origin(std::string_view origin, std::string_view local_asset_host);

// The check of one call. `window` and `view` are the labels of the calling window and web
// view; nullopt when the calling web view is no window's.
bool has_access(const AccessTable& table, std::string_view command, const CallerOrigin& origin,
                std::optional<std::string_view> window, std::optional<std::string_view> view);

// The error a refused call fails with.
std::string access_error(std::string_view command);

}  // namespace morvellan::platform
