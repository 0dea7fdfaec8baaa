// What Windows and Linux accept as a file name: Windows' safe names, lengths in bytes and UTF-16
// units, and long names cut to fit with their extension and their number.
#include <gtest/gtest.h>

#include <string>

#include "bridge/download_name.hpp"
#include "platform/url/utf8.hpp"
#include "platform/web/file_names.hpp"

using namespace morvellan;
using platform::kPosixFileNames;
using platform::kWindowsFileNames;

namespace {

TEST(WindowsNames, AreMadeSafe) {
  const std::pair<const char*, const char*> rows[] = {
      {"rapor.pdf", "rapor.pdf"},
      // Reserved device names, alone, with an extension, in any case, blanks before the dot.
      {"CON", "_CON"},
      {"con", "_con"},
      {"CON.txt", "_CON.txt"},
      {"Nul.tar.gz", "_Nul.tar.gz"},
      {"nul .txt", "_nul .txt"},
      {"PRN.pdf", "_PRN.pdf"},
      {"aux", "_aux"},
      {"COM0", "_COM0"},
      {"com9.log", "_com9.log"},
      {"LPT1.csv", "_LPT1.csv"},
      {"lpt0", "_lpt0"},
      {"CONIN$", "_CONIN$"},
      {"conout$.txt", "_conout$.txt"},
      {"COM\u00B9.txt", "_COM\u00B9.txt"},
      {"LPT\u00B2", "_LPT\u00B2"},
      {"com\u00B3", "_com\u00B3"},
      // Not device names: longer, shorter, another digit, another superscript.
      {"CONSOLE.txt", "CONSOLE.txt"},
      {"COM10", "COM10"},
      {"COM", "COM"},
      {"LPT\u2074", "LPT\u2074"},
      {"xCON.txt", "xCON.txt"},
      {"CON (1).txt", "CON (1).txt"},
      // Trailing dots and blanks go; a name left with nothing becomes "_", which is no device.
      {"rapor.", "rapor"},
      {"rapor. . ", "rapor"},
      {"CON.", "_CON"},
      {"...", "_"},
      {"", "_"},
      // Characters Windows forbids; ":" would name a stream of "a".
      {"a:b.txt", "a_b.txt"},
      {"a:Zone.Identifier:$DATA", "a_Zone.Identifier_$DATA"},
      {"<>:\"/\\|?*.txt", "_________.txt"},
      {"tab\there", "tab_here"},
      {"poli\u00E7e \u00F6zeti.pdf", "poli\u00E7e \u00F6zeti.pdf"},
  };
  for (const auto& [name, safe] : rows) EXPECT_EQ(platform::windows_safe_name(name), safe) << '"' << name << '"';
}

TEST(WindowsNames, OnlyWindowsRulesChangeMoreThanSeparators) {
  EXPECT_EQ(safe_name("CON.txt"), "CON.txt");
  EXPECT_EQ(safe_name("a?b*.txt"), "a?b*.txt");
  EXPECT_EQ(safe_name("CON.txt", kWindowsFileNames), "_CON.txt");
  EXPECT_EQ(safe_name("a/b?*.txt", kWindowsFileNames), "a_b__.txt");
}

TEST(FileNameLength, CountsUtf16Units) {
  EXPECT_EQ(platform::utf16_length(""), 0u);
  EXPECT_EQ(platform::utf16_length("abc"), 3u);
  EXPECT_EQ(platform::utf16_length("\u015F"), 1u);             // two bytes
  EXPECT_EQ(platform::utf16_length("\u20AC"), 1u);             // three bytes
  EXPECT_EQ(platform::utf16_length("\U0001F4C4"), 2u);         // four bytes, a surrogate pair
  EXPECT_EQ(platform::utf16_length("a\xff" "b"), 3u);          // U+FFFD for the stray byte
}

TEST(FileNameLength, FitsWithinNameAndPathLimits) {
  EXPECT_TRUE(platform::name_fits("/d", std::string(255, 'a'), kPosixFileNames));
  EXPECT_FALSE(platform::name_fits("/d", std::string(256, 'a'), kPosixFileNames));
  // 128 two-byte letters: 256 bytes (too long on Linux), 128 units (fine on Windows).
  std::string s;
  for (int i = 0; i < 128; ++i) s += "\u015F";
  EXPECT_FALSE(platform::name_fits("/d", s, kPosixFileNames));
  EXPECT_TRUE(platform::name_fits("C:\\d", s, kWindowsFileNames));
  // MAX_PATH: folder, separator and name within 259 units.
  const std::string dir = "C:\\" + std::string(200, 'k');  // 203 units
  EXPECT_TRUE(platform::name_fits(dir, std::string(55, 'a'), kWindowsFileNames));
  EXPECT_FALSE(platform::name_fits(dir, std::string(56, 'a'), kWindowsFileNames));
}

std::string repeat(std::string_view text, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += text;
  return s;
}

struct FitCase {
  const char* test_name;
  std::string dir;
  std::string name;
  std::string suffix;
  platform::FileNameRules rules;
  std::optional<std::string> expected;
};
std::ostream& operator<<(std::ostream& os, const FitCase& c) { return os << c.test_name; }

class FittedName : public ::testing::TestWithParam<FitCase> {};

TEST_P(FittedName, IsCutToFitKeepingExtensionAndNumber) {
  const auto& c = GetParam();
  const auto fitted = fitted_name(c.dir, split_name(c.name), c.suffix, c.rules);
  EXPECT_EQ(fitted, c.expected);
  if (!fitted) return;
  EXPECT_TRUE(platform::name_fits(c.dir, *fitted, c.rules));
  EXPECT_TRUE(platform::url_impl::is_valid_utf8(*fitted)) << "a cut must not split a character";
}

INSTANTIATE_TEST_SUITE_P(
    Names, FittedName,
    ::testing::Values(
        FitCase{"ShortIsKept", "/d", "rapor.pdf", "", kPosixFileNames, "rapor.pdf"},
        FitCase{"ShortNumbered", "/d", "rapor.pdf", "2", kPosixFileNames, "rapor (2).pdf"},
        FitCase{"ExactlyTheLimit", "/d", std::string(251, 'a') + ".pdf", "", kPosixFileNames,
                std::string(251, 'a') + ".pdf"},
        FitCase{"LongStemIsCut", "/d", std::string(296, 'a') + ".pdf", "", kPosixFileNames,
                std::string(251, 'a') + ".pdf"},
        FitCase{"NumberFitsWithinTheLimit", "/d", std::string(296, 'a') + ".pdf", "2", kPosixFileNames,
                std::string(247, 'a') + " (2).pdf"},
        FitCase{"ThreeDigitNumber", "/d", std::string(296, 'a') + ".pdf", "999", kPosixFileNames,
                std::string(245, 'a') + " (999).pdf"},
        // 150 "ş" are 300 bytes: 125 of them (250 bytes) and ".pdf", never half a letter.
        FitCase{"CutAtCharacterBoundary", "/d", repeat("\u015F", 150) + ".pdf", "", kPosixFileNames,
                repeat("\u015F", 125) + ".pdf"},
        FitCase{"CutBeforeAFourByteCharacter", "/d", "a" + repeat("\U0001F4C4", 80) + ".pdf", "", kPosixFileNames,
                "a" + repeat("\U0001F4C4", 62) + ".pdf"},
        FitCase{"NoExtension", "/d", std::string(300, 'b'), "", kPosixFileNames, std::string(255, 'b')},
        FitCase{"NoExtensionNumbered", "/d", std::string(300, 'b'), "1", kPosixFileNames,
                std::string(251, 'b') + " (1)"},
        // An "extension" that leaves no room for a stem is cut with the name.
        FitCase{"LongExtensionIsCutAsOne", "/d", "a." + std::string(300, 'x'), "", kPosixFileNames,
                "a." + std::string(253, 'x')},
        FitCase{"LongExtensionNumbered", "/d", "a." + std::string(300, 'x'), "3", kPosixFileNames,
                "a." + std::string(249, 'x') + " (3)"},
        // A cut that ends on dots or blanks drops them: no trailing dot, no blank before the number.
        FitCase{"CutDropsTrailingDotsAndBlanks", "/d", std::string(250, 'a') + " . " + std::string(50, 'c') + ".pdf",
                "", kPosixFileNames, std::string(250, 'a') + ".pdf"},
        // Windows: 255 UTF-16 units, whatever their bytes.
        // (A folder of two units leaves the name its 255 within MAX_PATH.)
        FitCase{"WindowsCountsUnits", "C:", repeat("\u015F", 300) + ".pdf", "", kWindowsFileNames,
                repeat("\u015F", 251) + ".pdf"},
        FitCase{"WindowsSurrogatePairsCountTwo", "C:", repeat("\U0001F4C4", 200) + ".pdf", "", kWindowsFileNames,
                repeat("\U0001F4C4", 125) + ".pdf"},
        // MAX_PATH: a deep folder leaves less room.
        FitCase{"WindowsMaxPath", "C:\\" + std::string(200, 'k'), std::string(100, 'a') + ".pdf", "",
                kWindowsFileNames, std::string(51, 'a') + ".pdf"},
        FitCase{"WindowsCutNeverEndsOnADevice", "C:\\" + std::string(248, 'k'), "CONSOLE.txt", "",
                kWindowsFileNames, "CO.txt"},
        FitCase{"FolderTooDeepForAnyName", "C:\\" + std::string(257, 'k'), "rapor.pdf", "", kWindowsFileNames,
                std::nullopt}),
    [](const auto& row) { return std::string(row.param.test_name); });

}  // namespace
