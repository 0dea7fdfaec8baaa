// The bridge's wire form (the call in the request address, the reply body) and the completion
// that answers a call exactly once.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/bridge/bridge.hpp"
#include "platform/bridge/call.hpp"
#include "platform/bridge/page_scripts.hpp"
#include "platform/bridge/wire.hpp"

namespace morvellan::platform {
namespace {

std::string percent_encode(std::string_view text) {
  static const char* hex_digits = "0123456789ABCDEF";
  std::string output;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      output.push_back(static_cast<char>(c));
    } else {
      output += '%';
      output += hex_digits[c >> 4];
      output += hex_digits[c & 15];
    }
  }
  return output;
}

std::string request_url(std::string_view json) { return "morvellan-kopru://cagri/?" + percent_encode(json); }

TEST(BridgeRequest, CommandAndArgumentsAreRead) {
  auto result =
      parse_request(request_url(R"({"komut":"bildir","argumanlar":{"baslik":"Ağ","metin":"x"},"fazla":1})"));
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->command, "bildir");
  EXPECT_EQ(result->args["baslik"], "Ağ");
  EXPECT_EQ(result->args["metin"], "x");
}

TEST(BridgeRequest, TheFormThePageEncodes) {
  // encodeURIComponent leaves !'()* alone.
  auto result = parse_request(
      "morvellan-kopru://cagri/?%7B%22komut%22%3A%22rozet%22%2C%22argumanlar%22%3A%7B%22sayi%22%3A3%7D%7D");
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->command, "rozet");
  EXPECT_EQ(result->args["sayi"], 3);
}

struct BadRow {
  const char* name;
  std::string uri;
  std::string error;
};

class BadRequest : public testing::TestWithParam<BadRow> {};

TEST_P(BadRequest, GivesAClearError) {
  auto result = parse_request(GetParam().uri);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadRequest,
    testing::Values(
        BadRow{"sorgu_yok", "morvellan-kopru://cagri/", "Invalid bridge call: no call in the request"},
        BadRow{"yarim_yuzde", "morvellan-kopru://cagri/?%7", "Invalid bridge call: bad percent-encoding"},
        BadRow{"gecersiz_yuzde", "morvellan-kopru://cagri/?%zz", "Invalid bridge call: bad percent-encoding"},
        BadRow{"json_degil", request_url("komut=bildir"), "Invalid bridge call: not JSON"},
        BadRow{"empty", "morvellan-kopru://cagri/?", "Invalid bridge call: not JSON"},
        BadRow{"yarim_json", request_url(R"({"komut":"bildir")"), "Invalid bridge call: not JSON"},
        BadRow{"gecersiz_utf8",
               "morvellan-kopru://cagri/?%7B%22komut%22%3A%22%FF%22%2C%22argumanlar%22%3A%7B%7D%7D",
               "Invalid bridge call: not JSON"},
        BadRow{"yalniz_vekil", request_url(R"({"komut":"\ud800","argumanlar":{}})"),
               "Invalid bridge call: not JSON"},
        BadRow{"dizi", request_url(R"(["bildir",{}])"), "Invalid bridge call: not an object"},
        BadRow{"komut_yok", request_url(R"({"argumanlar":{}})"),
               "Invalid bridge call: \"komut\" must be a string"},
        BadRow{"komut_sayi", request_url(R"({"komut":1,"argumanlar":{}})"),
               "Invalid bridge call: \"komut\" must be a string"},
        BadRow{"argumanlar_yok", request_url(R"({"komut":"bildir"})"),
               "Invalid bridge call: \"argumanlar\" must be an object"},
        BadRow{"argumanlar_dizi", request_url(R"({"komut":"bildir","argumanlar":[]})"),
               "Invalid bridge call: \"argumanlar\" must be an object"},
        BadRow{"argumanlar_null", request_url(R"({"komut":"bildir","argumanlar":null})"),
               "Invalid bridge call: \"argumanlar\" must be an object"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(BridgeRequest, SizeAtTheLimitPassesLargerIsRefused) {
  const std::string prefix = R"({"komut":"bildir","argumanlar":{"baslik":")", tail = R"("}})";
  std::string fill(max_call_size - prefix.size() - tail.size(), 'a');
  auto at_limit = parse_request(request_url(prefix + fill + tail));
  ASSERT_TRUE(at_limit) << at_limit.error().message;
  auto over = parse_request(request_url(prefix + fill + "a" + tail));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, "Invalid bridge call: too large");
  // Far too large is refused before decoding.
  auto far_over = parse_request("morvellan-kopru://cagri/?" + std::string(3 * max_call_size + 1, '%'));
  ASSERT_FALSE(far_over);
  EXPECT_EQ(far_over.error().message, "Invalid bridge call: too large");
}

TEST(BridgeRequest, DeeplyNestedValueIsRefused) {
  auto nested = [](std::size_t depth) {
    return R"({"komut":"bildir","argumanlar":{"baslik":)" + std::string(depth, '[') +
           std::string(depth, ']') + "}}";
  };
  // The call's own object and its arguments are two levels.
  EXPECT_TRUE(parse_request(request_url(nested(max_call_depth - 2))));
  auto deep = parse_request(request_url(nested(max_call_depth - 1)));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().message, "Invalid bridge call: nested too deeply");
  auto very_deep = parse_request(request_url(nested(200000)));
  ASSERT_FALSE(very_deep);
  // Brackets inside strings are text, not nesting.
  auto in_string = parse_request(
      request_url(R"({"komut":"bildir","argumanlar":{"baslik":")" + std::string(1000, '[') + R"(\"[["}})"));
  ASSERT_TRUE(in_string) << in_string.error().message;
}

TEST(BridgeReply, ResultOrError) {
  EXPECT_EQ(reply_body(nlohmann::json(nullptr)), R"({"tamam":null})");
  EXPECT_EQ(reply_body(nlohmann::json("3.1.0")), R"({"tamam":"3.1.0"})");
  EXPECT_EQ(reply_body(error("Yalnızca panel sayfaları açılabilir")),
            R"({"hata":"Yalnızca panel sayfaları açılabilir"})");
  // A stray byte in a text can't make the answer fail.
  auto corrupted =
      nlohmann::json::parse(reply_body(error("a\xff"
                                             "b")));
  EXPECT_EQ(corrupted["hata"],
            "a\xef\xbf\xbd"
            "b");
}

// ---- Completion -------------------------------------------------------------------------------

TEST(Completion, OnlyTheFirstAnswerCounts) {
  std::vector<std::string> received;
  {
    Completion t(
        [&](Result<nlohmann::json> s) { received.push_back(s ? s->dump() : "hata:" + s.error().message); });
    auto copy = t;
    EXPECT_FALSE(t.completed());
    copy.complete(nullptr);
    EXPECT_TRUE(t.completed());
    t.fail("ikinci");
    t.complete(1);
  }
  EXPECT_EQ(received, std::vector<std::string>{"null"});
}

TEST(Completion, EndsWithAnErrorIfNeverAnswered) {
  std::vector<std::string> received;
  {
    Completion t([&](Result<nlohmann::json> s) { received.push_back(s ? s->dump() : s.error().message); });
    auto copy = t;
    { auto other = copy; }
    EXPECT_TRUE(received.empty()) << "kopyalar dururken çağrı bitmemeli";
  }
  EXPECT_EQ(received, std::vector<std::string>{std::string(no_result_error)});
}

TEST(Completion, AnsweredOnceAcrossThreads) {
  std::atomic<int> answer_count{0};
  {
    Completion t([&](Result<nlohmann::json>) { ++answer_count; });
    std::vector<std::jthread> workers;
    for (int i = 0; i < 8; ++i) workers.emplace_back([t, i] { i % 2 ? t.complete(i) : t.fail("x"); });
  }
  EXPECT_EQ(answer_count.load(), 1);
}

TEST(CommandErrors, Texts) { EXPECT_EQ(command_not_found_error("Bildir"), "Command Bildir not found"); }

// The page scripts and the bridge scheme must name the same address.
TEST(PageScripts, TransportGoesToTheBridgeScheme) {
  EXPECT_NE(transport_script.find(std::string(bridge_scheme) + "://cagri/?"), std::string_view::npos);
}

}  // namespace
}  // namespace morvellan::platform
