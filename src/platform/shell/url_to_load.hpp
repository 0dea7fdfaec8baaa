// The address a window loads for the one it was given: an absolute URL as it is; anything else
// names an embedded page, served under the local asset host.
#pragma once

#include <string>
#include <string_view>

#include "platform/url/url.hpp"
#include "platform/web/assets.hpp"

namespace morvellan::platform {

inline std::string url_to_load(std::string_view local_asset_host, const std::string& url) {
  if (parse_url(url)) return url;
  std::string_view path = url;
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return local_page_url(local_asset_host, path);
}

}  // namespace morvellan::platform
