// Panel address policy against one table of addresses, written in terms of the compiled-in hosts
// so that the same rows hold for the release record and the test records.
#include "navigation/panel_address.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lib/config.hpp"

using morvellan::decide_navigation;
using morvellan::external_url;
using morvellan::is_panel_page;
using morvellan::NavigationOutcome;
using morvellan::platform::parse_url;

namespace {

// This build's configuration, built as start-up builds it.
const morvellan::ProgramConfig& config() {
  static const morvellan::ProgramConfig program = morvellan::build_config().program;
  return program;
}

std::string encode_utf8(char32_t code) {
  std::string s;
  if (code < 0x800) {
    s += static_cast<char>(0xc0 | (code >> 6));
  } else {
    s += static_cast<char>(0xe0 | (code >> 12));
    s += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
  }
  s += static_cast<char>(0x80 | (code & 0x3f));
  return s;
}

// Spellings of the panel host that a parser must, or must not, read as the panel host.
std::string expand(std::string text) {
  const std::string p(config().hosts.panel_host);
  std::string upper = p, tabbed = p, percent_encoded = p, fullwidth = p, cyrillic = p;
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  tabbed.insert(1, "\t");
  percent_encoded.replace(0, 1,
                          "%" + std::string(1, "0123456789ABCDEF"[(p[0] - 32) >> 4]) +
                              "0123456789ABCDEF"[(p[0] - 32) & 0xf]);  // upper-case first letter, encoded
  fullwidth.replace(0, 1, encode_utf8(0xff41 + (p[0] - 'a')));         // fullwidth first letter
  // The first letter that has a Cyrillic twin, replaced by it: another domain that looks alike.
  const std::string latin = "aeopcxy";
  const char32_t cyrillic_twins[] = {0x430, 0x435, 0x43e, 0x440, 0x441, 0x445, 0x443};
  const std::size_t twin_at = cyrillic.find_first_of(latin);
  if (twin_at != std::string::npos)
    cyrillic.replace(twin_at, 1, encode_utf8(cyrillic_twins[latin.find(cyrillic[twin_at])]));

  const std::pair<std::string, std::string> placeholders[] = {
      {"{PU}", upper},
      {"{PS}", tabbed},
      {"{PY}", percent_encoded},
      {"{PF}", fullwidth},
      {"{PK}", cyrillic},
      {"{P}", p},
      {"{Y}", config().hosts.local_asset_host},
      {"{K}", config().panel_origin},
  };
  for (const auto& [name, value] : placeholders) {
    for (std::size_t i; (i = text.find(name)) != std::string::npos;) text.replace(i, name.size(), value);
  }
  return text;
}

constexpr auto allow = NavigationOutcome::allow;
constexpr auto cancel = NavigationOutcome::cancel;
constexpr auto external = NavigationOutcome::cancel_and_open_externally;

struct Row {
  const char* name;
  const char* input;
  bool panel_page;
  std::optional<NavigationOutcome> decision;  // nullopt: does not parse as an absolute URL
  const char* to_desktop;                     // what the desktop gets; nullptr: nothing; {HREF}: as parsed
};

// {P}: the panel host, {K}: the panel origin, {Y}: the local asset host; the other braces are
// spellings of {P} (see ac()).
const Row rows[] = {
    // The policy itself.
    {"origin_and_path", "https://{P}/musteriler?sayfa=2#liste", true, allow,
     "https://{P}/musteriler?sayfa=2#liste"},
    {"explicit_port_8443", "https://{P}:8443/poliçeler", true, allow, "https://{P}:8443/poli%C3%A7eler"},
    {"default_port_spelled_out", "https://{P}:0443/", true, allow, "https://{P}/"},
    {"user_name", "https://kullanici@{P}/", true, allow, "https://kullanici@{P}/"},
    {"user_name_and_password", "https://k:s@{P}/", true, allow, "https://k:s@{P}/"},
    {"http_on_panel_host", "http://{P}/musteriler", false, external, "http://{P}/musteriler"},
    {"http_capitals_on_panel_host", "HTTP://{PU}/", false, external, "http://{P}/"},
    {"subdomain", "https://alt.{P}/", false, external, "https://alt.{P}/"},
    {"host_ending_in_panel_host", "https://kotu{P}/", false, external, "https://kotu{P}/"},
    {"panel_host_as_subdomain", "https://{P}.kotu.example/", false, external, "https://{P}.kotu.example/"},
    {"trailing_dot", "https://{P}./", false, external, "https://{P}./"},
    {"trailing_dot_and_port", "https://{P}.:8443/", false, external, "https://{P}.:8443/"},
    {"capitals", "HTTPS://{PU}/Musteriler", true, allow, "https://{P}/Musteriler"},
    {"about_blank", "about:blank", false, allow, nullptr},
    {"data", "data:text/html,<p>merhaba</p>", false, allow, nullptr},
    {"mailto", "mailto:destek@ornek.com.tr?subject=Merhaba", false, allow,
     "mailto:destek@ornek.com.tr?subject=Merhaba"},
    {"tel", "tel:+90 212 555 00 00", false, allow, "tel:+90 212 555 00 00"},
    {"sms", "sms:+902125550000", false, allow, "sms:+902125550000"},
    {"file", "file:///etc/passwd", false, allow, nullptr},
    {"javascript", "javascript:alert(1)", false, allow, nullptr},
    {"blob_of_panel", "blob:https://{P}/0f1e2d", false, allow, nullptr},
    {"wss_on_panel_host", "wss://{P}/canli", false, allow, nullptr},
    // The embedded pages are served only under the asset scheme: a web address on the local
    // asset host could only reach the network, and goes nowhere.
    {"local_asset_host_http", "http://{Y}/index.html", false, cancel, "http://{Y}/index.html"},
    {"local_asset_host_https", "https://{Y}/index.html", false, cancel, "https://{Y}/index.html"},
    {"local_asset_host_any_port", "http://{Y}:8080/", false, cancel, "http://{Y}:8080/"},
    {"bare_panel_origin", "{K}", true, allow, "{K}/"},
    {"ftp", "ftp://{P}/dosya.pdf", false, allow, nullptr},
    {"relative_path", "/musteriler", false, std::nullopt, nullptr},
    {"relative_file", "musteriler.html", false, std::nullopt, nullptr},
    {"scheme_relative", "//{P}/", false, std::nullopt, nullptr},
    {"empty", "", false, std::nullopt, nullptr},
    {"other_site", "https://www.ornek.com.tr/", false, external, "https://www.ornek.com.tr/"},

    // Where a parser other than the URL Standard's would read another host.
    {"backslashes", "https:\\\\{P}\\musteriler", true, allow, "https://{P}/musteriler"},
    {"backslash_ends_authority", "https://{P}\\@kotu.example/", true, allow, "https://{P}/@kotu.example/"},
    {"backslash_before_at", "https://kotu.example\\@{P}/", false, external, "https://kotu.example/@{P}/"},
    {"userinfo_hides_host", "https://{P}@kotu.example/", false, external, "https://{P}@kotu.example/"},
    {"userinfo_with_port_hides_host", "https://{P}:443@kotu.example/", false, external,
     "https://{P}:443@kotu.example/"},
    {"fragment_before_at", "https://{P}#@kotu.example/", true, allow, "https://{P}/#@kotu.example/"},
    {"query_before_at", "https://{P}?@kotu.example/", true, allow, "https://{P}/?@kotu.example/"},
    {"fragment_hides_panel_host", "https://kotu.example#@{P}/", false, external,
     "https://kotu.example/#@{P}/"},
    {"tab_and_newline_inside", "ht\ttps://{PS}/\nmus\rteriler", true, allow, "https://{P}/musteriler"},
    {"surrounding_spaces", " \t https://{P}/ \n", true, allow, "https://{P}/"},
    {"missing_slashes", "https:{P}/x", true, allow, "https://{P}/x"},
    {"extra_slashes", "https:////{P}/x", true, allow, "https://{P}/x"},
    {"percent_encoded_host_byte", "https://{PY}/", true, allow, "https://{P}/"},
    {"percent_encoded_dot_in_host", "https://{P}%2ekotu.example/", false, external,
     "https://{P}.kotu.example/"},
    {"percent_encoded_slash_in_host", "https://{P}%2f.kotu.example/", false, std::nullopt, nullptr},
    {"nul_in_host", "https://{P}%00/", false, std::nullopt, nullptr},
    {"fullwidth_letter", "https://{PF}/", true, allow, "https://{P}/"},
    {"cyrillic_lookalike", "https://{PK}/", false, external, "{HREF}"},  // a Punycode host
    {"ipv4_hex_and_short", "https://0x7f.1/", false, external, "https://127.0.0.1/"},
    {"ipv4_one_number", "http://2130706433/", false, external, "http://127.0.0.1/"},
    {"ipv4_octal", "https://0177.0.0.01/", false, external, "https://127.0.0.1/"},
    {"ipv6", "https://[0:0::1]/", false, external, "https://[::1]/"},
};

class PanelUrl : public testing::TestWithParam<Row> {};

TEST_P(PanelUrl, PolicyDecidesOnTheParsedAddress) {
  const Row& s = GetParam();
  const std::string input = expand(s.input);
  SCOPED_TRACE("input: " + input);

  const auto url = parse_url(input);
  ASSERT_EQ(url.has_value(), s.decision.has_value()) << (url ? std::string(url->href()) : "no parse");
  if (url) {
    EXPECT_EQ(is_panel_page(*url, config().hosts.panel_host), s.panel_page) << url->href();
    EXPECT_EQ(decide_navigation(*url, config().hosts), *s.decision) << url->href();
  }

  const auto sent = external_url(input);
  if (s.to_desktop == nullptr) {
    EXPECT_FALSE(sent) << *sent;
    return;
  }
  ASSERT_TRUE(sent);
  ASSERT_TRUE(url);
  // The desktop gets the serialisation, never the text as given.
  EXPECT_EQ(*sent, url->href());
  if (std::string_view(s.to_desktop) != "{HREF}") {
    EXPECT_EQ(*sent, expand(s.to_desktop));
  }
}

INSTANTIATE_TEST_SUITE_P(PanelUrl, PanelUrl, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<Row>& b) { return std::string(b.param.name); });

TEST(PanelUrl, OpenableSchemesAreExactAndLowerCase) {
  for (const char* scheme : {"http", "https", "mailto", "tel", "sms"})
    EXPECT_TRUE(morvellan::is_openable_scheme(scheme));
  for (const char* scheme : {"HTTP", "Https", "ftp", "file", "data", "about", "javascript", "smsto", "tel ",
                             "", "mailto:", "ws", "wss"}) {
    EXPECT_FALSE(morvellan::is_openable_scheme(scheme)) << scheme;
  }
}

}  // namespace
