// Command arguments (exact keys, strict JSON types, the range of "sayi"), the cuts of "bildir"
// in Unicode scalar values, and what a notification is made of.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "bridge/arguments.hpp"
#include "bridge/notify_command.hpp"
#include "bridge/truncate.hpp"

namespace morvellan {
namespace {

// expected and error exclude each other: a row with a value has to be accepted and its error is
// not read, while a row without one needs a non-null error, since that is compared as text.
struct NumberRow {
  const char* name;
  const char* args;  // JSON text of the argument object
  std::optional<std::uint32_t> expected;
  const char* error;
};

class NumberArgument : public testing::TestWithParam<NumberRow> {};

TEST_P(NumberArgument, OnlyAnIntegerInRange) {
  const auto& s = GetParam();
  // json::parse throws on malformed text, so each row's args has to be valid JSON; what is under
  // test is the value's type and range, not the syntax.
  auto result = uint32_arg(nlohmann::json::parse(s.args), "rozet", "sayi");
  if (s.expected) {
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(*result, *s.expected);
  } else {
    // The streamed *result is evaluated only if the assertion fails, which is just when result
    // holds a value to show.
    ASSERT_FALSE(result) << "accepted: " << *result;
    EXPECT_EQ(result.error().message, s.error);
  }
}

// The upper bound is 2^32 - 1, the largest std::uint32_t. A wrong type and a number out of range
// share this one text; an absent key has its own.
constexpr const char* not_in_range = "Command rozet: argument sayi must be an integer from 0 to 4294967295";
constexpr const char* missing = "Command rozet: argument sayi is missing";

// How the parser stores a number matters as much as its size. 2.0 and 1e3 are whole but are stored
// as floating point, so they are refused; -0 is stored as the integer 0 and passes.
// 18446744073709551615 still fits an unsigned 64-bit integer and must fail on range instead of
// wrapping when narrowed, while one more becomes a floating-point value. A null value is present
// but not an integer, so it is not reported as missing.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberArgument,
    testing::Values(NumberRow{"zero", R"({"sayi":0})", 0u, nullptr},
                    NumberRow{"minus_zero", R"({"sayi":-0})", 0u, nullptr},
                    NumberRow{"one", R"({"sayi":1})", 1u, nullptr},
                    NumberRow{"seven", R"({"sayi":7})", 7u, nullptr},
                    NumberRow{"largest", R"({"sayi":4294967295})", 4294967295u, nullptr},
                    NumberRow{"extra_members", R"({"sayi":3,"Sayi":"x","baska":[]})", 3u, nullptr},
                    NumberRow{"minus_one", R"({"sayi":-1})", std::nullopt, not_in_range},
                    NumberRow{"far_below_zero", R"({"sayi":-9223372036854775808})", std::nullopt,
                              not_in_range},
                    NumberRow{"fraction", R"({"sayi":2.5})", std::nullopt, not_in_range},
                    NumberRow{"whole_written_as_fraction", R"({"sayi":2.0})", std::nullopt, not_in_range},
                    NumberRow{"exponent", R"({"sayi":1e3})", std::nullopt, not_in_range},
                    NumberRow{"just_too_large", R"({"sayi":4294967296})", std::nullopt, not_in_range},
                    NumberRow{"largest_u64", R"({"sayi":18446744073709551615})", std::nullopt, not_in_range},
                    NumberRow{"beyond_u64", R"({"sayi":18446744073709551616})", std::nullopt, not_in_range},
                    NumberRow{"string", R"({"sayi":"3"})", std::nullopt, not_in_range},
                    NumberRow{"null", R"({"sayi":null})", std::nullopt, not_in_range},
                    NumberRow{"boolean", R"({"sayi":true})", std::nullopt, not_in_range},
                    NumberRow{"array", R"({"sayi":[1]})", std::nullopt, not_in_range},
                    NumberRow{"object", R"({"sayi":{}})", std::nullopt, not_in_range},
                    NumberRow{"missing", R"({})", std::nullopt, missing},
                    NumberRow{"key_in_capitals", R"({"Sayi":1})", std::nullopt, missing},
                    NumberRow{"key_with_a_blank", R"({"sayi ":1})", std::nullopt, missing}),
    [](const auto& row) { return std::string(row.param.name); });

struct TextRow {
  const char* name;
  const char* args;
  // A std::string and not a C string, because the "escapes" row expects a NUL inside the text:
  // "a", NUL, "b", newline, built with an explicit length of 4.
  std::optional<std::string> expected;
  const char* error;
};

class TextArgument : public testing::TestWithParam<TextRow> {};

TEST_P(TextArgument, OnlyAJsonString) {
  const auto& s = GetParam();
  // Values are not converted: 1 or false is an error and not the text "1" or "false".
  auto result = string_arg(nlohmann::json::parse(s.args), "bildir", "baslik");
  if (s.expected) {
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(*result, *s.expected);
  } else {
    ASSERT_FALSE(result) << "accepted: " << *result;
    EXPECT_EQ(result.error().message, s.error);
  }
}

constexpr const char* not_a_string = "Command bildir: argument baslik must be a string";

// An empty string is a valid value, distinct from an absent key ("is missing") and from null
// ("must be a string"). As with numbers, the key's case counts, so "BASLIK" leaves "baslik"
// missing.
INSTANTIATE_TEST_SUITE_P(
    Table, TextArgument,
    testing::Values(TextRow{"string", R"({"baslik":"Poliçe"})", "Poliçe", nullptr},
                    TextRow{"empty", R"({"baslik":""})", "", nullptr},
                    TextRow{"escapes", R"({"baslik":"a\u0000b\n"})", std::string("a\0b\n", 4), nullptr},
                    TextRow{"number", R"({"baslik":1})", std::nullopt, not_a_string},
                    TextRow{"null", R"({"baslik":null})", std::nullopt, not_a_string},
                    TextRow{"boolean", R"({"baslik":false})", std::nullopt, not_a_string},
                    TextRow{"array", R"({"baslik":["x"]})", std::nullopt, not_a_string},
                    TextRow{"object", R"({"baslik":{"x":"y"}})", std::nullopt, not_a_string},
                    TextRow{"missing", R"({"metin":"x"})", std::nullopt,
                            "Command bildir: argument baslik is missing"},
                    TextRow{"key_in_capitals", R"({"BASLIK":"x"})", std::nullopt,
                            "Command bildir: argument baslik is missing"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Argument, NonObjectArgumentsCountAsMissing) {
  // json::array makes the one-element array explicit. Looking up a key in something that isn't an
  // object must end in the ordinary "missing" error and not in an exception from the JSON library.
  auto result = string_arg(nlohmann::json::array({"x"}), "tarayici", "url");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "Command tarayici: argument url is missing");
}

// ---- Cuts -------------------------------------------------------------------------------------

std::string repeat(std::string_view part, std::size_t times) {
  // times counts copies of part, not bytes: repeat("ğ", 121) is 242 bytes long.
  std::string s;
  for (std::size_t i = 0; i < times; ++i) s += part;
  return s;
}

// The limit counts code points, so the cut in bytes depends on the text: 121 times "ğ" goes from
// 242 to 240 bytes, and 121 times U+1F600 from 484 to 480. A multi-byte character is never split
// in these rows, but a visible character made of several code points can be: "e" with its accent,
// three times over and cut at 3, keeps "e", the accent and the next bare "e".
TEST(Truncation, CountsUnicodeScalarValues) {
  struct {
    const char* name;
    std::string text;
    std::size_t limit;
    std::string expected;
  } rows[] = {
      {"short", "Poliçe", 120, "Poliçe"},
      {"empty", "", 120, ""},
      {"exactly_at_the_limit", repeat("a", 120), 120, repeat("a", 120)},
      {"one_over", repeat("a", 121), 120, repeat("a", 120)},
      {"two_byte_chars", repeat("ğ", 121), 120, repeat("ğ", 120)},
      {"three_byte_chars", repeat("€", 301), 300, repeat("€", 300)},
      // U+1F600, one character though two UTF-16 units and four bytes.
      {"beyond_the_basic_plane", repeat("\xF0\x9F\x98\x80", 121), 120, repeat("\xF0\x9F\x98\x80", 120)},
      {"mixed",
       "a\xF0\x9F\x98\x80"
       "b",
       2, "a\xF0\x9F\x98\x80"},
      // "e" + U+0301 combining acute: the cut may fall between them.
      {"combining_mark", repeat("e\xCC\x81", 3), 3,
       "e\xCC\x81"
       "e"},
      // A flag is two regional indicators: one of them survives.
      {"flag", "\xF0\x9F\x87\xB9\xF0\x9F\x87\xB7", 1, "\xF0\x9F\x87\xB9"},
      {"zero_limit", "abc", 0, ""},
  };
  // The row's name is printed on failure, since the rows share one EXPECT and the texts alone are
  // hard to tell apart.
  for (const auto& s : rows) EXPECT_EQ(first_chars(s.text, s.limit), s.expected) << s.name;
}

TEST(NotificationContent, CutsAndEmptyBody) {
  // Both texts are one character over their limits, 120 for the title and 300 for the body. The
  // different letters would reveal swapped arguments.
  auto content = notification_content(repeat("B", 121), repeat("m", 301));
  EXPECT_EQ(content.title, repeat("B", 120));
  ASSERT_TRUE(content.body);
  EXPECT_EQ(*content.body, repeat("m", 300));

  auto empty_body = notification_content("Yenileme", "");
  EXPECT_EQ(empty_body.title, "Yenileme");
  // An empty text gives no body at all rather than an empty one, so users of the content test for
  // presence.
  EXPECT_FALSE(empty_body.body);

  auto empty_title = notification_content("", "metin");
  // The title gets no such treatment: it stays an empty string, and the notification is still made
  // from the body.
  EXPECT_EQ(empty_title.title, "");
  EXPECT_EQ(empty_title.body, std::optional<std::string>("metin"));
}

}  // namespace
}  // namespace morvellan
