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

// `cancel`: the navigation doesn't happen and nothing goes anywhere.
enum class NavigationOutcome { allow, cancel, cancel_and_open_externally };

// The navigation filter's verdict for a navigation that may be the page's own or a frame's (the
// engine doesn't always say which): web addresses outside the panel go to the desktop, web
// addresses on the local asset host go nowhere (embedded pages are served only under the asset
// scheme, so such an address could only reach the network), other schemes are left to the
// page-document rule below where the window can tell. Pure; any thread.
NavigationOutcome decide_navigation(const platform::Url& target, const PanelHosts& hosts);

// The verdict for a document loaded into the window itself (never a frame): panel pages, the
// embedded pages under the asset scheme, "about:blank"/"about:srcdoc", "blob:" addresses made by a
// panel page, and the schemes only another program shows ("mailto", "tel", "sms"; they reach the
// desktop when the web view can't show them). Web addresses outside the panel go to the desktop;
// every other address is cancelled: a frame of another origin must not put a page of its own
// (a blob, a file, another scheme) into a window that has no address bar. Pure; any thread.
NavigationOutcome decide_page_navigation(const platform::Url& target, const PanelHosts& hosts);

}  // namespace morvellan
