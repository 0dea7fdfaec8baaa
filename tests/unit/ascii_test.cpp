#include "platform/core/ascii.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace morvellan::platform {
namespace {

// What each class says of one value: the ASCII boundaries, bytes of the Turkish dotted and
// dotless i in UTF-8, and code points or keyvals whose low byte alone would be a letter.
struct CharCase {
  long value;
  bool alpha, digit, hex;
  long lower, upper;
};

constexpr CharCase kCases[] = {
    {'A', true, false, true, 'a', 'A'},
    {'F', true, false, true, 'f', 'F'},
    {'G', true, false, false, 'g', 'G'},
    {'I', true, false, false, 'i', 'I'},
    {'Z', true, false, false, 'z', 'Z'},
    {'a', true, false, true, 'a', 'A'},
    {'f', true, false, true, 'f', 'F'},
    {'g', true, false, false, 'g', 'G'},
    {'i', true, false, false, 'i', 'I'},
    {'z', true, false, false, 'z', 'Z'},
    {'0', false, true, true, '0', '0'},
    {'9', false, true, true, '9', '9'},
    {'@', false, false, false, '@', '@'},
    {'[', false, false, false, '[', '['},
    {'`', false, false, false, '`', '`'},
    {'{', false, false, false, '{', '{'},
    {'/', false, false, false, '/', '/'},
    {':', false, false, false, ':', ':'},
    {0xC4, false, false, false, 0xC4, 0xC4},  // first byte of "İ" and "ı"
    {0xB0, false, false, false, 0xB0, 0xB0},
    {0x130, false, false, false, 0x130, 0x130},  // İ: no ASCII 'i'
    {0x131, false, false, false, 0x131, 0x131},  // ı
    {0x141, false, false, false, 0x141, 0x141},  // low byte 'A'
    {0x161, false, false, false, 0x161, 0x161},  // low byte 'a'
    {0x1000041, false, false, false, 0x1000041, 0x1000041},
    {-1, false, false, false, -1, -1},  // end of input
};

TEST(Ascii, ClassesAndCaseOfWideValues) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(is_ascii_alpha(c.value), c.alpha);
    EXPECT_EQ(is_ascii_digit(c.value), c.digit);
    EXPECT_EQ(is_ascii_alnum(c.value), c.alpha || c.digit);
    EXPECT_EQ(is_ascii_hex_digit(c.value), c.hex);
    EXPECT_EQ(ascii_lower(c.value), c.lower);
    EXPECT_EQ(ascii_upper(c.value), c.upper);
  }
}

TEST(Ascii, CharsAboveAsciiStayAsTheyAre) {
  // A plain char holding a UTF-8 byte is negative here; it is no letter and folds to itself.
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const char c = static_cast<char>(byte);
    SCOPED_TRACE(byte);
    EXPECT_FALSE(is_ascii_alnum(c));
    EXPECT_FALSE(is_ascii_hex_digit(c));
    EXPECT_EQ(ascii_lower(c), c);
    EXPECT_EQ(ascii_upper(c), c);
  }
  const std::uint32_t keyval = 'Q';
  EXPECT_EQ(ascii_lower(keyval), std::uint32_t{'q'});
}

TEST(Ascii, HexDigitValue) {
  struct Case {
    char c;
    int value;
  };
  for (auto [c, value] :
       {Case{'0', 0}, Case{'9', 9}, Case{'a', 10}, Case{'A', 10}, Case{'f', 15}, Case{'F', 15}, Case{'g', -1},
        Case{'G', -1}, Case{'/', -1}, Case{':', -1}, Case{'@', -1}, Case{'`', -1}, Case{'\xC4', -1}}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(hex_digit_value(c), value);
  }
}

TEST(Ascii, CaseInsensitiveEqualityAndLowering) {
  struct Case {
    std::string a, b;
    bool equal;
  };
  for (const auto& [a, b, equal] : {
           Case{"FILE", "file", true},
           Case{"Morvellan-Asset", "morvellan-asset", true},
           Case{"", "", true},
           Case{"I", "i", true},
           Case{"\xC4\xB0", "i", false},  // İ is no capital of ASCII i
           Case{"\xC4\xB1", "I", false},  // nor is ı its small letter
           Case{"\xC4\xB0", "\xC4\xB0", true},
           Case{"abc", "abcd", false},
           Case{"@", "`", false},
           Case{"[", "{", false},
       }) {
    SCOPED_TRACE(a + " / " + b);
    EXPECT_EQ(ascii_iequal(a, b), equal);
    EXPECT_EQ(ascii_lowered(a) == ascii_lowered(b), equal);
  }
  EXPECT_EQ(ascii_lowered("HTTPS://PANEL.Localhost/İ"), "https://panel.localhost/İ");
}

}  // namespace
}  // namespace morvellan::platform
