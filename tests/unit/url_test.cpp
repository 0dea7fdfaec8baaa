// URL parser against the URL Standard's own conformance data, plus the parser's own edges.
#include "platform/url/url.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using morvellan::platform::parse_url;
using morvellan::platform::Url;
using nlohmann::json;

namespace {

constexpr const char* kDataDir = MORVELLAN_TESTDATA_DIR "/wpt-url/";

// One row of a data file; the rows share the parsed file, so handing them around copies little.
struct Case {
  std::string name;
  std::shared_ptr<const json> doc;
  std::size_t index = 0;

  const json& data() const {
    static const json null_json;
    return doc ? (*doc)[index] : null_json;
  }
};

// A test name from the row's index and the letters and digits of its input.
std::string case_name(std::size_t index, const std::string& input) {
  std::string name = "n" + std::to_string(index);
  std::size_t added = 0;
  bool pending_underscore = true;
  for (char c : input) {
    if (added >= 40) break;
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (alnum) {
      if (pending_underscore) name.push_back('_');
      name.push_back(c);
      pending_underscore = false;
      ++added;
    } else {
      pending_underscore = true;
    }
  }
  return name;
}

// The data is written for JavaScript strings and has lone surrogates, which a URL parser receives
// as U+FFFD (a USVString); the JSON reader refuses them, so they become U+FFFD here first.
std::string replace_lone_surrogates(const std::string& text) {
  auto is_surrogate = [&](std::size_t i, char lo, char hi) {
    return i + 6 <= text.size() && text[i] == '\\' && text[i + 1] == 'u' && (text[i + 2] | 0x20) == 'd' &&
           (text[i + 3] | 0x20) >= lo && (text[i + 3] | 0x20) <= hi;
  };
  std::string output;
  output.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '\\') {
      output.push_back(text[i++]);
      continue;
    }
    if (is_surrogate(i, '8', 'b') && is_surrogate(i + 6, 'c', 'f')) {
      output.append(text, i, 12);
      i += 12;
    } else if (is_surrogate(i, '8', 'f')) {
      output += "\\ufffd";
      i += 6;
    } else {
      output.append(text, i, 2);
      i += 2;
    }
  }
  return output;
}

// Every object row of a data file; string rows are comments. A missing or broken file gives one
// row that fails, so the suite can't pass empty.
std::vector<Case> read_rows(const char* file) {
  std::vector<Case> cases;
  std::ifstream stream(std::string(kDataDir) + file);
  const std::string text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  auto doc = std::make_shared<const json>(json::parse(replace_lone_surrogates(text), nullptr, false));
  if (!doc->is_array()) {
    cases.push_back({std::string("unreadable_") + file, nullptr});
    for (char& c : cases.back().name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return cases;
  }
  for (std::size_t i = 0; i < doc->size(); ++i) {
    const json& line = (*doc)[i];
    if (line.is_object()) cases.push_back({case_name(i, line.value("input", "")), doc, i});
  }
  return cases;
}

void PrintTo(const Case& test_case, std::ostream* stream) { *stream << test_case.data().dump(); }

std::string param_name(const testing::TestParamInfo<Case>& info) { return info.param.name; }

class UrlTestData : public testing::TestWithParam<Case> {};

TEST_P(UrlTestData, ParsesAsTheStandardSays) {
  const json& v = GetParam().data();
  ASSERT_TRUE(v.is_object()) << "urltestdata.json missing or unreadable in " << kDataDir;
  const std::string input = v.at("input").get<std::string>();
  SCOPED_TRACE("input: " + input);

  std::optional<Url> base;
  if (v.contains("base") && !v.at("base").is_null()) {
    base = parse_url(v.at("base").get<std::string>());
    ASSERT_TRUE(base) << "base did not parse: " << v.at("base");
  }
  const auto url = parse_url(input, base ? &*base : nullptr);

  if (v.value("failure", false)) {
    EXPECT_FALSE(url) << "parsed as " << url->href();
    return;
  }
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), v.at("href").get<std::string>());
  if (v.contains("origin")) {
    EXPECT_EQ(url->origin(), v.at("origin").get<std::string>());
  }
  EXPECT_EQ(url->protocol(), v.at("protocol").get<std::string>());
  EXPECT_EQ(url->username(), v.at("username").get<std::string>());
  EXPECT_EQ(url->password(), v.at("password").get<std::string>());
  EXPECT_EQ(url->host(), v.at("host").get<std::string>());
  EXPECT_EQ(url->hostname(), v.at("hostname").get<std::string>());
  EXPECT_EQ(url->port(), v.at("port").get<std::string>());
  EXPECT_EQ(url->pathname(), v.at("pathname").get<std::string>());
  EXPECT_EQ(url->search(), v.at("search").get<std::string>());
  EXPECT_EQ(url->hash(), v.at("hash").get<std::string>());

  // The serialisation reads back as itself.
  const auto reparsed = parse_url(url->href());
  ASSERT_TRUE(reparsed);
  EXPECT_EQ(reparsed->href(), url->href());
}

INSTANTIATE_TEST_SUITE_P(UrlTestData, UrlTestData, testing::ValuesIn(read_rows("urltestdata.json")),
                         param_name);

// Code points that ICU's Unicode version does not know yet (assigned since Unicode 15.0 for ICU 72).
bool has_code_point_unknown_to_icu(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    UChar32 code;
    U8_NEXT(text.data(), i, text.size(), code);
    if (code >= 0 && !u_isdefined(code)) return true;
  }
  return false;
}

class DomainName : public testing::TestWithParam<Case> {};

// As the data's own harness does: the domain as the host of an https URL.
TEST_P(DomainName, HostIsTheDomainToAscii) {
  const json& v = GetParam().data();
  ASSERT_TRUE(v.is_object()) << "data file missing or unreadable in " << kDataDir;
  const std::string input = v.at("input").get<std::string>();
  SCOPED_TRACE("input: " + input);

  const auto url = parse_url("https://" + input + "/x");
  if (v.at("output").is_null()) {
    EXPECT_FALSE(url) << "parsed as " << url->href();
    return;
  }
  if (has_code_point_unknown_to_icu(input)) {
    // Known limit: UTS #46 comes from the system's ICU, which refuses characters newer than its
    // Unicode version. Such a domain fails instead of being converted.
    EXPECT_FALSE(url) << "parsed as " << url->href();
    return;
  }
  const std::string expected = v.at("output").get<std::string>();
  ASSERT_TRUE(url);
  EXPECT_EQ(url->host(), expected);
  EXPECT_EQ(url->hostname(), expected);
  EXPECT_EQ(url->pathname(), "/x");
  EXPECT_EQ(url->href(), "https://" + expected + "/x");
}

INSTANTIATE_TEST_SUITE_P(ToAscii, DomainName, testing::ValuesIn(read_rows("toascii.json")), param_name);

// UTS #46's own cases as the URL Standard's host parser uses them. The empty input is left out:
// "https:///x" has the host "x", so it can't stand for an empty domain.
std::vector<Case> idna_rows() {
  auto rows = read_rows("IdnaTestV2.json");
  std::erase_if(rows,
                [](const Case& v) { return v.data().is_object() && v.data().value("input", "x").empty(); });
  return rows;
}

INSTANTIATE_TEST_SUITE_P(IdnaTestV2, DomainName, testing::ValuesIn(idna_rows()), param_name);

// Inputs that are not valid UTF-8 are read as the Encoding Standard's decoder reads them: each
// maximal ill-formed subpart is one U+FFFD (%EF%BF%BD once percent-encoded).
struct BadUtf8 {
  const char* name;
  std::string input;
  const char* href;  // nullptr: failure
};

class BadUtf8Input : public testing::TestWithParam<BadUtf8> {};

TEST_P(BadUtf8Input, IllFormedBytesBecomeReplacementCharacters) {
  const auto url = parse_url(GetParam().input);
  if (GetParam().href == nullptr) {
    EXPECT_FALSE(url) << "parsed as " << url->href();
    return;
  }
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), GetParam().href);
}

INSTANTIATE_TEST_SUITE_P(
    Url, BadUtf8Input,
    testing::Values(
        BadUtf8{"lone_continuation_in_path",
                "https://h/a\x80"
                "b",
                "https://h/a%EF%BF%BDb"},
        BadUtf8{"truncated_sequence_at_end", "https://h/?q=\xE2\x82", "https://h/?q=%EF%BF%BD"},
        BadUtf8{"lead_then_ascii",
                "https://h/#\xC3"
                "a",
                "https://h/#%EF%BF%BDa"},
        // E0 needs A0..BF next: E0 is one subpart, 80 another.
        BadUtf8{"overlong_is_two_subparts", "https://h/\xE0\x80", "https://h/%EF%BF%BD%EF%BF%BD"},
        BadUtf8{"surrogate_is_three_subparts", "sc:\xED\xA0\x80", "sc:%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
        BadUtf8{"tab_does_not_join_a_sequence", "https://h/\xC3\t\xA9", "https://h/%EF%BF%BD%EF%BF%BD"},
        BadUtf8{"in_userinfo", "https://\xFF@h/", "https://%EF%BF%BD@h/"},
        BadUtf8{"in_opaque_host", "sc://\xFF/", "sc://%EF%BF%BD/"},
        // U+FFFD is not allowed in a domain.
        BadUtf8{"in_domain",
                "https://a\xFF"
                "b/",
                nullptr},
        BadUtf8{"percent_encoded_in_domain", "https://a%FFb/", nullptr}),
    [](const testing::TestParamInfo<BadUtf8>& b) { return std::string(b.param.name); });

TEST(Url, ParsedAddressServesAsBaseAfterCopyAndMove) {
  auto base = parse_url("https://u:p@h.example:8443/a/b?q#f");
  ASSERT_TRUE(base);
  Url copy = *base;
  Url moved = std::move(*base);
  for (const Url* t : {&copy, &moved}) {
    const auto a = parse_url("../c?r", t);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->href(), "https://u:p@h.example:8443/c?r");
    EXPECT_EQ(a->username(), "u");
    EXPECT_EQ(a->password(), "p");
    EXPECT_EQ(a->host(), "h.example:8443");
    EXPECT_EQ(a->port_number(), 8443);
    EXPECT_EQ(a->pathname(), "/c");
    EXPECT_EQ(a->search(), "?r");
    EXPECT_EQ(a->hash(), "");
    EXPECT_FALSE(a->has_fragment());
  }
}

TEST(Url, EmptyQueryAndFragmentAreKeptButNotShown) {
  const auto a = parse_url("https://h/p?#");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->href(), "https://h/p?#");
  EXPECT_TRUE(a->has_query());
  EXPECT_TRUE(a->has_fragment());
  EXPECT_EQ(a->search(), "");
  EXPECT_EQ(a->hash(), "");
  EXPECT_EQ(a->pathname(), "/p");

  // A base's empty query is carried over by a fragment-only reference.
  const auto b = parse_url("#x", &*a);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->href(), "https://h/p?#x");
}

TEST(Url, DefaultPortIsDroppedAndOthersAreNormalised) {
  const struct {
    const char* input;
    const char* host;
    std::optional<std::uint16_t> port;
  } rows[] = {
      {"https://h:443/", "h", std::nullopt},  {"https://h:0443/", "h", std::nullopt},
      {"http://h:0080/", "h", std::nullopt},  {"https://h:080/", "h:80", 80},
      {"ws://h:443/", "h:443", 443},          {"sc://h:0/", "h:0", 0},
      {"https://h:65535/", "h:65535", 65535},
  };
  for (const auto& s : rows) {
    const auto a = parse_url(s.input);
    ASSERT_TRUE(a) << s.input;
    EXPECT_EQ(a->host(), s.host) << s.input;
    EXPECT_EQ(a->port_number(), s.port) << s.input;
  }
  EXPECT_FALSE(parse_url("https://h:65536/"));
  EXPECT_FALSE(parse_url("https://h:99999999999999999999999/"));
}

TEST(Url, HostlessPathStartingWithTwoSlashesKeepsItsDotPrefix) {
  const auto a = parse_url("web+demo:/.//not-a-host/");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->href(), "web+demo:/.//not-a-host/");
  EXPECT_EQ(a->pathname(), "//not-a-host/");
  EXPECT_FALSE(a->has_host());
  // Used as a base, the path is taken without the prefix and the prefix comes back.
  const auto b = parse_url("x?y", &*a);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->href(), "web+demo:/.//not-a-host/x?y");
  EXPECT_EQ(b->pathname(), "//not-a-host/x");
}

TEST(Url, OriginOfBlobFollowsOnlyHttpAndHttps) {
  EXPECT_EQ(parse_url("blob:https://h.example:8443/uuid")->origin(), "https://h.example:8443");
  EXPECT_EQ(parse_url("blob:http://h.example/uuid")->origin(), "http://h.example");
  EXPECT_EQ(parse_url("blob:ftp://h.example/uuid")->origin(), "null");
  EXPECT_EQ(parse_url("blob:file:///x")->origin(), "null");
  EXPECT_EQ(parse_url("blob:blob:https://h.example/x")->origin(), "null");
  EXPECT_EQ(parse_url("blob:garbage")->origin(), "null");
  EXPECT_EQ(parse_url("https://user:pw@h.example:8443/p")->origin(), "https://h.example:8443");
}

}  // namespace
