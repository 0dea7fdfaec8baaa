// Panel address policy: which addresses are panel pages, which go to the desktop, and the
// navigation filter of panel windows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "navigation/program_config.hpp"
#include "platform/shell/window.hpp"
#include "platform/url/url.hpp"

namespace morvellan {

// A panel page: scheme exactly "https" and the host, as serialised, exactly `panel_host`. Port,
// credentials, path, query and fragment play no part. Pure; any thread.
bool is_panel_page(const platform::Url& url, std::string_view panel_host);

// The schemes handed to the desktop: "http", "https", "mailto", "tel", "sms" (exact, lower case).
bool is_openable_scheme(std::string_view scheme);

// Of those, the ones the web view can't show ("mailto", "tel", "sms"): only another program can.
bool is_desktop_only_scheme(std::string_view scheme);

// The serialisation the desktop gets for `metin`: nothing unless it parses as an absolute URL
// with an openable scheme.
std::optional<std::string> external_url(std::string_view text);

// Opens `metin` with the desktop's default handler for its scheme when disari_acilacak_adres
// allows it; otherwise does nothing. Never waits, never reports. Any thread.
void open_externally(std::string_view text);

enum class NavigationOutcome { allow, cancel_and_open_externally };

// The navigation filter's verdict for the target of a navigation of a panel window's page.
NavigationOutcome decide_navigation(const platform::Url& target, const PanelHosts& hosts);

}  // namespace morvellan
