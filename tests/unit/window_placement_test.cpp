#include "platform/shell/window_placement.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using morvellan::platform::WindowPlacement;
using morvellan::platform::WindowState;

namespace {

using morvellan::test::TempDir;

}  // namespace

TEST(WindowPlacement, SavedStateRoundTripsThroughTheFile) {
  TempDir k;
  auto file = (k.path / "alt" / "durum.json").string();  // folder created on save
  WindowPlacement writer(file);
  WindowState main_state{.width = 1400, .height = 900, .position = std::pair{-20, 35}};
  // No position is set here, so the reader must report none instead of some default such as 0, 0.
  WindowState p1{.width = 1000, .height = 700, .maximized = true, .decorated = false, .fullscreen = true};
  writer.update("main", main_state);
  writer.update("p-1", p1);
  ASSERT_TRUE(writer.save());

  WindowPlacement reader(file);
  reader.load();
  auto a = reader.find("main");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->width, 1400);
  EXPECT_EQ(a->height, 900);
  EXPECT_EQ(a->position, (std::pair{-20, 35}));
  EXPECT_FALSE(a->maximized);
  auto b = reader.find("p-1");
  ASSERT_TRUE(b);
  EXPECT_FALSE(b->position);
  EXPECT_TRUE(b->maximized);
  EXPECT_FALSE(b->decorated);
  EXPECT_TRUE(b->fullscreen);
  EXPECT_FALSE(reader.find("p-2"));
}

TEST(WindowPlacement, BadFilesMeanNothingSaved) {
  const std::pair<const char*, std::string> states[] = {
      {"not json", "{{{"},
      {"empty", ""},
      {"array", "[1,2]"},
      {"entry not an object", R"({"main": 5})"},
      {"size missing", R"({"main": {"x": 1, "y": 2}})"},
      {"size of wrong type", R"({"main": {"genislik": "1320", "yukseklik": 840}})"},
      {"zero size", R"({"main": {"genislik": 0, "yukseklik": 840}})"},
      {"absurd size", R"({"main": {"genislik": 99999999999, "yukseklik": 840}})"},
  };
  // In the last three rows the height is a valid 840, so one bad side is enough to lose the entry.
  for (const auto& [name, text] : states) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(WindowPlacement::parse(text).contains("main"));
  }
  // A missing file is not an error either.
  WindowPlacement missing("/nonexistent/folder/durum.json");
  missing.load();
  EXPECT_FALSE(missing.find("main"));
}

TEST(WindowPlacement, OneBadEntryKeepsTheOthers) {
  auto d = WindowPlacement::parse(
      R"({"main": {"genislik": 1320, "yukseklik": 840, "x": "sol"}, "p-1": {"genislik": -5}})");
  ASSERT_TRUE(d.contains("main"));
  // operator[] would insert a missing key, so contains is asserted first.
  EXPECT_FALSE(d["main"].position);  // a malformed position is dropped, the size kept
  EXPECT_FALSE(d.contains("p-1"));
}

TEST(WindowPlacement, NumbersBeyondAnyScreenAreDropped) {
  // Numbers above the signed 64-bit range must not wrap round to small negative ones.
  const char* positions[] = {R"("x": 18446744073709551615, "y": 3)", R"("x": 3, "y": 18446744073709550616)",
                             R"("x": 9223372036854775808, "y": 3)", R"("x": -9223372036854775808, "y": 3)"};
  // Wrapped to signed 64 bits, 18446744073709551615 would become -1 and 18446744073709550616 would
  // become -1000, both believable positions. One bad coordinate drops the pair even though the
  // other is 3.
  for (const char* position : positions) {
    SCOPED_TRACE(position);
    auto d = WindowPlacement::parse(std::string(R"({"main": {"genislik": 800, "yukseklik": 600, )") +
                                    position + "}}");
    ASSERT_TRUE(d.contains("main"));
    EXPECT_FALSE(d["main"].position);
    EXPECT_EQ(d["main"].width, 800);
  }
}

TEST(WindowPlacement, SaveReplacesTheFileWhole) {
  TempDir k;
  auto file = (k.path / "durum.json").string();
  {
    std::ofstream old(file);
    old << std::string(10000, 'x');  // longer than what is written next
  }
  WindowPlacement y(file);
  y.update("main", WindowState{.width = 900, .height = 600});
  ASSERT_TRUE(y.save());
  WindowPlacement reader(file);
  reader.load();
  // Leftover x characters after the new JSON would make the file unparsable, and this lookup would
  // then find nothing.
  ASSERT_TRUE(reader.find("main"));
  EXPECT_EQ(reader.find("main")->width, 900);
}
