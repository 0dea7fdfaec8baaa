// The bridge's wire form (the call as the transport posts it, the reply body) and the completion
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

// As the transport posts a call from a panel page.
std::string message(std::string_view json) { return "https://panel.localhost " + std::string(json); }

// message() puts the origin and a single space before the JSON, and parse_message splits there.
// The unknown member "fazla" is ignored, so a page may send extra members without its call being
// refused.
TEST(BridgeMessage, CallerCommandAndArgumentsAreRead) {
  auto result =
      parse_message(message(R"({"komut":"bildir","argumanlar":{"baslik":"Ağ","metin":"x"},"fazla":1})"));
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->origin, "https://panel.localhost");
  EXPECT_EQ(result->call.command, "bildir");
  EXPECT_EQ(result->call.args["baslik"], "Ağ");
  EXPECT_EQ(result->call.args["metin"], "x");
}

TEST(BridgeMessage, OpaqueCallerAndSpacesInTheCall) {
  // Only the first space separates: the call's own text may hold more.
  auto result = parse_message(R"(null {"komut": "rozet", "argumanlar": {"sayi": 3}})");
  // ASSERT rather than EXPECT, because the lines below read through result, which holds no call
  // when parsing failed.
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->origin, "null");
  EXPECT_EQ(result->call.command, "rozet");
  EXPECT_EQ(result->call.args["sayi"], 3);
}

// One refused wire text. The name becomes the test's suffix, so it may hold only letters, digits
// and underscores; message is the whole posted text, caller included; error must match the
// returned text exactly.
struct BadRow {
  const char* name;
  std::string message;
  std::string error;
};

class BadMessage : public testing::TestWithParam<BadRow> {};

TEST_P(BadMessage, GivesAClearError) {
  auto result = parse_message(GetParam().message);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, GetParam().error);
}

// The rows also fix the order of the checks: the caller is looked for before the JSON is read.
// "no_caller" is valid JSON but holds no space, so nothing can be split off; "empty_caller" begins
// with the space, so the origin comes out empty. Both get the caller error. The shape is checked
// last, with "komut" and "argumanlar" having messages of their own.
INSTANTIATE_TEST_SUITE_P(
    Table, BadMessage,
    testing::Values(
        BadRow{"empty", "", "Invalid bridge call: no caller"},
        BadRow{"no_caller", R"({"komut":"bildir","argumanlar":{}})", "Invalid bridge call: no caller"},
        BadRow{"empty_caller", R"( {"komut":"bildir","argumanlar":{}})", "Invalid bridge call: no caller"},
        BadRow{"not_json", message("komut=bildir"), "Invalid bridge call: not JSON"},
        BadRow{"empty_call", message(""), "Invalid bridge call: not JSON"},
        BadRow{"half_json", message(R"({"komut":"bildir")"), "Invalid bridge call: not JSON"},
        BadRow{"invalid_utf8", message("{\"komut\":\"\xff\",\"argumanlar\":{}}"),
               "Invalid bridge call: not JSON"},
        BadRow{"lone_surrogate", message(R"({"komut":"\ud800","argumanlar":{}})"),
               "Invalid bridge call: not JSON"},
        BadRow{"array", message(R"(["bildir",{}])"), "Invalid bridge call: not an object"},
        BadRow{"without_komut", message(R"({"argumanlar":{}})"),
               "Invalid bridge call: \"komut\" must be a string"},
        BadRow{"komut_a_number", message(R"({"komut":1,"argumanlar":{}})"),
               "Invalid bridge call: \"komut\" must be a string"},
        BadRow{"without_argumanlar", message(R"({"komut":"bildir"})"),
               "Invalid bridge call: \"argumanlar\" must be an object"},
        BadRow{"argumanlar_an_array", message(R"({"komut":"bildir","argumanlar":[]})"),
               "Invalid bridge call: \"argumanlar\" must be an object"},
        BadRow{"argumanlar_null", message(R"({"komut":"bildir","argumanlar":null})"),
               "Invalid bridge call: \"argumanlar\" must be an object"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(BridgeMessage, SizeAtTheLimitPassesLargerIsRefused) {
  const std::string prefix = R"({"komut":"bildir","argumanlar":{"baslik":")", tail = R"("}})";
  // The fill makes prefix, fill and tail add up to exactly max_call_size. message() adds another
  // 24 bytes of origin and space and the text still passes, so the limit covers the call alone and
  // not the caller before it.
  std::string fill(max_call_size - prefix.size() - tail.size(), 'a');
  auto at_limit = parse_message(message(prefix + fill + tail));
  ASSERT_TRUE(at_limit) << at_limit.error().message;
  // One more "a" gives max_call_size + 1 bytes, the smallest size that is refused.
  auto over = parse_message(message(prefix + fill + "a" + tail));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, "Invalid bridge call: too large");
}

TEST(BridgeMessage, DeeplyNestedValueIsRefused) {
  // Builds a call whose "baslik" is depth arrays, one inside the other: nested(2) ends in
  // "baslik":[[]]}}. The text is valid JSON at any depth, so a refusal can't come from its syntax.
  auto nested = [](std::size_t depth) {
    return R"({"komut":"bildir","argumanlar":{"baslik":)" + std::string(depth, '[') +
           std::string(depth, ']') + "}}";
  };
  // The call's own object and its arguments are two levels.
  EXPECT_TRUE(parse_message(message(nested(max_call_depth - 2))));
  // max_call_depth - 1 arrays and the two outer objects make max_call_depth + 1 levels, one more
  // than is accepted.
  auto deep = parse_message(message(nested(max_call_depth - 1)));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().message, "Invalid bridge call: nested too deeply");
  // Only the refusal is checked here, not its text: 200000 levels also make a call of more than
  // 400000 bytes, so the size limit may answer before the depth limit.
  auto very_deep = parse_message(message(nested(200000)));
  ASSERT_FALSE(very_deep);
  // Brackets inside strings are text, not nesting.
  auto in_string = parse_message(
      message(R"({"komut":"bildir","argumanlar":{"baslik":")" + std::string(1000, '[') + R"(\"[["}})"));
  // The string holds an escaped quote followed by two more brackets. The quote doesn't end the
  // string, so those brackets are text as well and the depth stays at two.
  ASSERT_TRUE(in_string) << in_string.error().message;
}

TEST(BridgeReply, ResultOrError) {
  // A command without a value still answers with the "tamam" member, holding null; success and
  // failure differ by which member is present, not by its value.
  EXPECT_EQ(reply_body(nlohmann::json(nullptr)), R"({"tamam":null})");
  EXPECT_EQ(reply_body(nlohmann::json("3.1.0")), R"({"tamam":"3.1.0"})");
  EXPECT_EQ(reply_body(error("Yalnızca panel sayfaları açılabilir")),
            R"({"hata":"Yalnızca panel sayfaları açılabilir"})");
  // A stray byte in a text can't make the answer fail.
  auto corrupted =
      nlohmann::json::parse(reply_body(error("a\xff"
                                             "b")));
  // The byte 0xFF can't occur in UTF-8 and comes back as U+FFFD, the bytes EF BF BD. The literals
  // are split before "b" because a hex escape takes every hex digit that follows it.
  EXPECT_EQ(corrupted["hata"],
            "a\xef\xbf\xbd"
            "b");
}

// ---- Completion -------------------------------------------------------------------------------

TEST(Completion, OnlyTheFirstAnswerCounts) {
  // Declared outside the inner block so that it outlives the completion and its copies, whose last
  // destruction may still call the callback that writes here.
  std::vector<std::string> received;
  {
    Completion t(
        [&](Result<nlohmann::json> s) { received.push_back(s ? s->dump() : "hata:" + s.error().message); });
    // Copies share one state: answering through copy makes t completed too.
    auto copy = t;
    EXPECT_FALSE(t.completed());
    // nullptr becomes a JSON null, a real answer that dumps as "null".
    copy.complete(nullptr);
    EXPECT_TRUE(t.completed());
    // This failure and the value after it come too late and are dropped. Had either got through,
    // "hata:ikinci" or "1" would stand in received.
    t.fail("ikinci");
    t.complete(1);
  }
  // Checked after the block, when both copies are gone, so it also shows that destroying an
  // answered completion adds no error of its own.
  EXPECT_EQ(received, std::vector<std::string>{"null"});
}

TEST(Completion, EndsWithAnErrorIfNeverAnswered) {
  std::vector<std::string> received;
  {
    Completion t([&](Result<nlohmann::json> s) { received.push_back(s ? s->dump() : s.error().message); });
    // The inner block below makes a third copy and destroys it unanswered. That must not end the
    // call, since t and copy are still there.
    auto copy = t;
    { auto other = copy; }
    EXPECT_TRUE(received.empty()) << "the call ended while copies of its completion remain";
  }
  // The last copy went at the end of the block, and that alone delivered no_result_error, once. A
  // command that loses its completion therefore still gives the page an answer.
  EXPECT_EQ(received, std::vector<std::string>{std::string(no_result_error)});
}

TEST(Completion, AnsweredOnceAcrossThreads) {
  // Atomic because the callback runs on whichever worker answers first; a second answer slipping
  // through would be counted without a data race.
  std::atomic<int> answer_count{0};
  {
    Completion t([&](Result<nlohmann::json>) { ++answer_count; });
    // Declared after t, so it is destroyed first. Each jthread joins in its destructor, which
    // means that all workers have finished before t goes and before the count is read.
    std::vector<std::jthread> workers;
    // Each worker holds its own copy of t. The four odd ones answer with a value and the four even
    // ones with an error, so successes compete with failures for the one answer.
    for (int i = 0; i < 8; ++i) workers.emplace_back([t, i] { i % 2 ? t.complete(i) : t.fail("x"); });
  }
  EXPECT_EQ(answer_count.load(), 1);
}

TEST(CommandErrors, Texts) { EXPECT_EQ(command_not_found_error("Bildir"), "Command Bildir not found"); }

// The transport must post to the handler the bridge registers.
TEST(PageScripts, TransportPostsToTheBridgesHandler) {
  // The semicolon is part of the searched text: without it, a longer handler name that merely
  // begins with the registered one would match as well.
  EXPECT_NE(
      transport_script.find("window.webkit.messageHandlers." + std::string(bridge_message_handler) + ";"),
      std::string_view::npos);
}

}  // namespace
}  // namespace morvellan::platform
