// The command "pencere": a further panel window on a panel address, opened from a worker.
#pragma once

#include <string_view>

#include "navigation/program_config.hpp"
#include "platform/bridge/call.hpp"
#include "platform/url/url.hpp"

namespace morvellan {

inline constexpr std::string_view invalid_url_error = "Geçersiz adres";
inline constexpr std::string_view not_panel_page_error = "Yalnızca panel sayfaları açılabilir";

// The address a window may be opened on: an absolute URL that is a panel page of `panel_host`.
platform::Result<platform::Url> window_url(std::string_view url, std::string_view panel_host);

// Starts the command on the async runtime and returns at once; the call is answered with null
// once the window exists (opened through the App's ProgramHooks), or with the error text.
void window_command(const ProgramConfig& config, platform::CommandCall call);

}  // namespace morvellan
