// Access control of bridge calls: URL patterns, window-label globs, the caller's origin, the
// resolved table built from config/access.json, and the check itself.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "lib/access_table.hpp"
#include "lib/config.hpp"
#include "platform/bridge/access.hpp"
#include "platform/url/url.hpp"

namespace morvellan::platform {
namespace {

// This build's configuration, built as start-up builds it.
const morvellan::ProgramConfig& config() {
  static const morvellan::ProgramConfig program = morvellan::build_config().program;
  return program;
}

// The panel origin of this build's record, with and without its port.
std::string panel_port() {
  auto url = parse_url(config().panel_origin + "/");
  return url ? std::string(url->port()) : "";
}
std::string panel_host() { return config().hosts.panel_host; }
std::string port_suffix(const std::string& port) { return port.empty() ? "" : ":" + port; }
std::string other_port() { return panel_port() == "8443" ? "9443" : "8443"; }
std::string local_origin() { return "morvellan://" + config().hosts.local_asset_host; }

// ---- URL patterns ---------------------------------------------------------------------------

struct PatternRow {
  const char* name;
  const char* pattern;
  std::optional<RemotePattern> expected;  // nullopt: refused at compile time
};

class PatternCompilation : public testing::TestWithParam<PatternRow> {};

TEST_P(PatternCompilation, CompilesTheSupportedSubsetAndRefusesTheRest) {
  const auto& line = GetParam();
  auto result = compile_remote_pattern(line.pattern);
  if (!line.expected) {
    EXPECT_FALSE(result) << line.pattern << " compiled: " << (result ? result->host : "");
    return;
  }
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->scheme, line.expected->scheme);
  EXPECT_EQ(result->host, line.expected->host);
  EXPECT_EQ(result->port, line.expected->port);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PatternCompilation,
    testing::Values(
        PatternRow{"with_port", "https://panel.localhost:47443/*",
                   RemotePattern{"https", "panel.localhost", "47443"}},
        PatternRow{"without_port", "https://panel.morvellan.com.tr/*",
                   RemotePattern{"https", "panel.morvellan.com.tr", ""}},
        PatternRow{"default_port_dropped", "https://panel.localhost:443/*",
                   RemotePattern{"https", "panel.localhost", ""}},
        PatternRow{"capitals", "HTTPS://Panel.LOCALHOST/*", RemotePattern{"https", "panel.localhost", ""}},
        PatternRow{"idna", "https://b\xc3\xbc\x72o.example/*",
                   RemotePattern{"https", "xn--bro-hoa.example", ""}},
        PatternRow{"without_path", "https://panel.localhost", RemotePattern{"https", "panel.localhost", ""}},
        PatternRow{"wildcard_host", "https://*.panel.localhost/*", std::nullopt},
        PatternRow{"group_in_host", "https://{sub.}?panel.localhost/*", std::nullopt},
        PatternRow{"named_port", "https://panel.localhost::port/*", std::nullopt},
        PatternRow{"wildcard_port", "https://panel.localhost:*/*", std::nullopt},
        PatternRow{"narrower_path", "https://panel.localhost/musteriler/*", std::nullopt},
        PatternRow{"full_path", "https://panel.localhost/", std::nullopt},
        PatternRow{"query", "https://panel.localhost/*?a=1", std::nullopt},
        PatternRow{"fragment", "https://panel.localhost/*#x", std::nullopt},
        PatternRow{"user_name", "https://ali@panel.localhost/*", std::nullopt},
        PatternRow{"ipv6", "https://[\\:\\:1]/*", std::nullopt},
        PatternRow{"wildcard_scheme", "http{s}?://panel.localhost/*", std::nullopt},
        PatternRow{"other_scheme", "ftp://panel.localhost/*", std::nullopt},
        PatternRow{"without_scheme", "panel.localhost/*", std::nullopt},
        PatternRow{"empty_host", "https:///*", std::nullopt},
        PatternRow{"port_not_a_number", "https://panel.localhost:8a/*", std::nullopt},
        PatternRow{"port_out_of_range", "https://panel.localhost:70000/*", std::nullopt},
        // A wildcard that only an escape spells (found by the origin_pattern fuzzer): the host the
        // parser makes of it must be as plain as the text.
        PatternRow{"escaped_wildcard_host", "https://%2A.panel.localhost/*", std::nullopt},
        PatternRow{"escaped_wildcard_inside", "http://`x%2AA", std::nullopt},
        PatternRow{"escaped_plain_letter", "https://p%61nel.localhost/*", RemotePattern{"https", "panel.localhost", ""}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(PatternMatching, SchemeHostAndPortMustMatchExactly) {
  auto pattern = compile_remote_pattern("https://panel.localhost:47443/*");
  ASSERT_TRUE(pattern);
  struct {
    const char* url;
    bool matches;
  } rows[] = {
      {"https://panel.localhost:47443/", true},
      {"https://panel.localhost:47443/policeler?durum=yaklasan#x", true},
      {"https://ali:sifre@panel.localhost:47443/", true},
      {"https://PANEL.localhost:47443/", true},
      {"http://panel.localhost:47443/", false},
      {"https://panel.localhost/", false},
      {"https://panel.localhost:47444/", false},
      {"https://panel.localhost.:47443/", false},
      {"https://a.panel.localhost:47443/", false},
      {"https://panel.localhostx:47443/", false},
      {"https://xpanel.localhost:47443/", false},
      {"wss://panel.localhost:47443/", false},
  };
  for (const auto& s : rows) {
    auto url = parse_url(s.url);
    ASSERT_TRUE(url) << s.url;
    EXPECT_EQ(pattern_matches(*pattern, *url), s.matches) << s.url;
  }
  // No port in the pattern: the default port only.
  auto portless = compile_remote_pattern("https://panel.localhost/*");
  ASSERT_TRUE(portless);
  EXPECT_TRUE(pattern_matches(*portless, *parse_url("https://panel.localhost:443/x")));
  EXPECT_FALSE(pattern_matches(*portless, *parse_url("https://panel.localhost:8443/x")));
}

// The data is written for JavaScript strings and holds lone surrogates, which JSON proper can't
// carry: they become U+FFFD, as a URL parser would receive them.
std::string replace_lone_surrogates(const std::string& text) {
  auto escape_in_range = [&](std::size_t i, unsigned lower, unsigned upper) {
    if (i + 6 > text.size() || text.compare(i, 2, "\\u") != 0) return false;
    unsigned value = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
      char c = text[k];
      if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
      value = value * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return value >= lower && value <= upper;
  };
  std::string output;
  for (std::size_t i = 0; i < text.size();) {
    if (escape_in_range(i, 0xD800, 0xDBFF) && escape_in_range(i + 6, 0xDC00, 0xDFFF)) {
      output.append(text, i, 12);
      i += 12;
    } else if (escape_in_range(i, 0xD800, 0xDFFF)) {
      output += "\\uFFFD";
      i += 6;
    } else {
      output += text[i++];
    }
  }
  return output;
}

// Rows of the URL Pattern test data whose pattern lies in the subset we compile must come out as
// the data says: the components, and whether each input matches.
TEST(PatternMatching, AgreesWithTheUrlPatternTestData) {
  std::ifstream file(MORVELLAN_TESTDATA_DIR "/wpt-url/urlpatterntestdata.json");
  ASSERT_TRUE(file) << "urlpatterntestdata.json could not be read";
  std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto data = nlohmann::json::parse(replace_lone_surrogates(content), nullptr, false);
  ASSERT_FALSE(data.is_discarded()) << "urlpatterntestdata.json is not JSON";
  int tried = 0;
  for (const auto& line : data) {
    if (!line.contains("pattern") || line["pattern"].size() != 1 || !line["pattern"][0].is_string()) continue;
    auto text = line["pattern"][0].get<std::string>();
    auto pattern = compile_remote_pattern(text);
    if (!pattern) continue;
    const auto& expected = line["expected_obj"];
    ASSERT_TRUE(expected.is_object()) << text << " fails in the data but compiled here";
    EXPECT_EQ(pattern->scheme, expected.value("protocol", "*")) << text;
    EXPECT_EQ(pattern->host, expected.value("hostname", "*")) << text;
    EXPECT_EQ(pattern->port, expected.value("port", "")) << text;
    if (!line.contains("inputs") || !line["inputs"].is_array() || line["inputs"].size() != 1 ||
        !line["inputs"][0].is_string())
      continue;
    auto url = parse_url(line["inputs"][0].get<std::string>());
    ASSERT_TRUE(url) << line["inputs"][0];
    bool should_match = line.contains("expected_match") && line["expected_match"].is_object();
    EXPECT_EQ(pattern_matches(*pattern, *url), should_match) << text << " ~ " << line["inputs"][0];
    ++tried;
  }
  EXPECT_GT(tried, 0) << "no row of the data is in the supported subset";
}

// ---- Window-label globs -----------------------------------------------------------------------

TEST(Glob, StarAndQuestionMark) {
  struct {
    const char* pattern;
    const char* text;
    bool matches;
  } rows[] = {
      {"*", "main", true},      {"*", "p-1", true},      {"*", "", true},        {"main", "main", true},
      {"main", "main2", false}, {"main", "Main", false}, {"p-*", "p-12", true},  {"p-*", "p-", true},
      {"p-*", "main", false},   {"p-?", "p-3", true},    {"p-?", "p-12", false}, {"*-*", "p-3", true},
      {"*a*n", "main", true},   {"*x", "main", false},   {"", "", true},         {"", "main", false},
      {"**", "p-1", true},      {"m*n", "main", true},
      // A '*' in the text is a character like any other (found by the origin_pattern fuzzer).
      {"*?", "*ab", true},      {"*b", "*ab", true},     {"*", "*", true},       {"?*", "*", true},
  };
  for (const auto& s : rows)
    EXPECT_EQ(glob_matches(s.pattern, s.text), s.matches) << s.pattern << " ~ " << s.text;
}

// ---- The caller's origin ----------------------------------------------------------------------

TEST(CallerOrigin, LocalRemoteOrNone) {
  const std::string local = "uygulama.invalid";
  EXPECT_EQ(parse_origin("morvellan://uygulama.invalid", local).kind, CallerOrigin::Kind::local);
  auto remote = parse_origin("https://panel.localhost:47443", local);
  ASSERT_EQ(remote.kind, CallerOrigin::Kind::remote);
  EXPECT_EQ(remote.url->hostname(), "panel.localhost");
  EXPECT_EQ(remote.url->port(), "47443");
  for (const char* neither :
       {"null", "", "morvellan://baska.host", "morvellan://uygulama.invalid/",
        "morvellan://uygulama.invalid:1", "https://panel.localhost:47443/x", "https://panel.localhost:443",
        "HTTPS://panel.localhost", "file://", "garbage"}) {
    EXPECT_EQ(parse_origin(neither, local).kind, CallerOrigin::Kind::none) << neither;
  }
}

// ---- The resolved table and the check ---------------------------------------------------------

TEST(AccessTable, FiveCommandsTwoPermissionsEachNoDenials) {
  auto table = build_access_table();
  std::vector<std::string> commands;
  for (const auto& [command, grants] : table.allowed) commands.push_back(command);
  EXPECT_EQ(commands, (std::vector<std::string>{"bildir", "pencere", "rozet", "tarayici", "uygulama:surum"}));
  EXPECT_TRUE(table.denied.empty());
  for (const auto& [command, grants] : table.allowed) {
    ASSERT_EQ(grants.size(), 2u) << command;
    int local = 0, remote = 0;
    for (const auto& permission : grants) {
      EXPECT_EQ(permission.windows, std::vector<std::string>{"*"}) << command;
      EXPECT_TRUE(permission.views.empty()) << command;
      if (!permission.remote) {
        ++local;
        continue;
      }
      ++remote;
      EXPECT_EQ(permission.remote->scheme, "https");
      EXPECT_EQ(permission.remote->host, panel_host());
      EXPECT_EQ(permission.remote->port, panel_port());
    }
    EXPECT_EQ(local, 1) << command;
    EXPECT_EQ(remote, 1) << command;
  }
}

struct CheckRow {
  const char* name;
  std::string command;
  std::string origin;
  std::optional<std::string> window;
  bool allowed;
};

void PrintTo(const CheckRow& s, std::ostream* os) {
  *os << s.command << " " << s.origin << " " << s.window.value_or("(no window)");
}

class AccessCheck : public testing::TestWithParam<CheckRow> {};

TEST_P(AccessCheck, OnlyLocalAndPanelPages) {
  static const auto table = build_access_table();
  const auto& s = GetParam();
  auto origin = parse_origin(s.origin, config().hosts.local_asset_host);
  std::optional<std::string_view> label;
  if (s.window) label = *s.window;
  EXPECT_EQ(has_access(table, s.command, origin, label, label), s.allowed)
      << s.command << " " << s.origin << " " << s.window.value_or("(no window)");
}

std::vector<CheckRow> check_rows() {
  const std::string panel = config().panel_origin;
  const std::string host = panel_host(), port = port_suffix(panel_port());
  std::vector<CheckRow> rows;
  for (const char* command : {"bildir", "pencere", "rozet", "tarayici", "uygulama:surum"}) {
    rows.push_back({"panel_main", command, panel, "main", true});
    rows.push_back({"local_main", command, local_origin(), "main", true});
  }
  rows.insert(
      rows.end(),
      {
          {"panel_p3_rozet", "rozet", panel, "p-3", true},
          {"local_p1_pencere", "pencere", local_origin(), "p-1", true},
          {"http_panel", "pencere", "http://" + host + port, "main", false},
          {"other_port", "bildir", "https://" + host + ":" + other_port(), "main", false},
          {"trailing_dot", "bildir", "https://" + host + "." + port, "main", false},
          {"subdomain", "bildir", "https://a." + host + port, "main", false},
          {"similar_suffix", "bildir", "https://" + host + "x" + port, "main", false},
          {"similar_prefix", "bildir", "https://x" + host + port, "main", false},
          {"under_another_domain", "bildir", "https://" + host + ".evil.example" + port, "main", false},
          {"other_host", "bildir", "https://localhost" + port, "main", false},
          {"null_origin", "bildir", "null", "main", false},
          {"no_origin", "bildir", "", "main", false},
          {"local_host_over_https", "bildir", "https://" + config().hosts.local_asset_host, "main", false},
          {"asset_scheme_other_host", "bildir", "morvellan://" + host, "main", false},
          {"no_window", "bildir", panel, std::nullopt, false},
          {"command_in_capitals", "Bildir", panel, "main", false},
          {"command_with_a_blank", "bildir ", panel, "main", false},
          {"empty_command", "", panel, "main", false},
          {"not_listed_iletisim_mesaj", "iletisim:mesaj", panel, "main", false},
          {"not_listed_iletisim_onay", "iletisim:onay", panel, "main", false},
          {"not_listed_bildirim_goster", "bildirim:goster", panel, "main", false},
          {"not_listed_acici_ac", "acici:ac", panel, "main", false},
          {"not_listed_guncelleme_kur", "guncelleme:kur", panel, "main", false},
          {"not_listed_yerlesim_kaydet", "yerlesim:kaydet", panel, "main", false},
          {"not_listed_olay_dinle", "olay:dinle", local_origin(), "main", false},
          {"not_listed_pencere_kapat", "pencere:kapat", local_origin(), "main", false},
      });
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Table, AccessCheck, testing::ValuesIn(check_rows()), [](const auto& row) {
  std::string name = row.param.name;
  if (name == "panel_main" || name == "local_main") {
    std::string command = row.param.command;
    for (auto& c : command)
      if (c == ':') c = '_';
    name += "_" + command;
  }
  return name;
});

TEST(AccessCheck, AMatchingDenialBeatsThePermission) {
  AccessTable table;
  Grant local{std::nullopt, {"*"}, {}};
  table.allowed["bildir"] = {local};
  table.denied["bildir"] = {Grant{std::nullopt, {"p-*"}, {}}};
  CallerOrigin origin{CallerOrigin::Kind::local, std::nullopt};
  EXPECT_TRUE(has_access(table, "bildir", origin, "main", "main"));
  EXPECT_FALSE(has_access(table, "bildir", origin, "p-1", "p-1"));
}

TEST(AccessCheck, ViewPatternMatchesLikeTheWindowPattern) {
  AccessTable table;
  table.allowed["rozet"] = {Grant{std::nullopt, {}, {"main"}}};
  CallerOrigin origin{CallerOrigin::Kind::local, std::nullopt};
  EXPECT_TRUE(has_access(table, "rozet", origin, "p-1", "main"));
  EXPECT_FALSE(has_access(table, "rozet", origin, "main", "p-1"));
  EXPECT_FALSE(has_access(table, "rozet", origin, std::nullopt, std::nullopt));
}

TEST(AccessCheck, ErrorText) {
  EXPECT_EQ(access_error("bildir"), "Command bildir not allowed by ACL");
  EXPECT_EQ(access_error("acici:ac"), "Command acici:ac not allowed by ACL");
}

}  // namespace
}  // namespace morvellan::platform
