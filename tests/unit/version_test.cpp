/*
 * Checks version parsing, ordering and shortening through tables of literal strings. The ordering
 * test compares every pair from one ascending list, so a new entry must go in at its sorted place;
 * the other tables feed parameterized tests, one case per row. Parsing can fail, so each result is
 * asserted before it is dereferenced, while shortening also takes strings the parser refuses, such
 * as "3.1" and "".
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/update/version.hpp"
#include "update/update_dialogs.hpp"

using morvellan::short_version;
using morvellan::platform::compare_versions;
using morvellan::platform::parse_version;

namespace {

// Every version is lower than every one after it (the semver.org precedence example, widened).
const std::vector<std::string> ascending = {
    "0.9.99",
    "1.0.0-0",
    "1.0.0-1",
    "1.0.0-2",
    "1.0.0-10",
    "1.0.0-alpha",
    "1.0.0-alpha.1",
    "1.0.0-alpha.beta",
    "1.0.0-beta",
    "1.0.0-beta.2",
    "1.0.0-beta.11",
    "1.0.0-rc.1",
    "1.0.0",
    "1.0.1",
    "1.9.0",
    "1.10.0",
    "2.0.0",
    "3.1.0",
    "3.2.0-beta.1",
    "3.2.0",
    "10.0.0-rc.1",
    "10.0.0",
    "18446744073709551615.0.0",
};

TEST(SemanticVersion, PrecedenceFollowsSemver) {
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    auto a = parse_version(ascending[i]);
    ASSERT_TRUE(a) << ascending[i];
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      auto b = parse_version(ascending[j]);
      ASSERT_TRUE(b) << ascending[j];
      // The indices give the expected order, so each pair is checked both ways round and each
      // version against itself. "1.0.0-2" and "1.0.0-10" sit at 3 and 4, so "less" is expected,
      // which a comparison of their text would get wrong.
      EXPECT_EQ(compare_versions(*a, *b), i <=> j) << ascending[i] << " vs " << ascending[j];
    }
  }
}

struct EqualPair {
  const char* a;
  const char* b;
};

class VersionEquality : public testing::TestWithParam<EqualPair> {};

TEST_P(VersionEquality, BuildMetadataIsIgnored) {
  auto a = parse_version(GetParam().a);
  auto b = parse_version(GetParam().b);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(compare_versions(*a, *b), std::strong_ordering::equal);
}

// The "+b.001" row also needs leading zeros accepted in build metadata, though "3.1.0-01" is
// refused as a prerelease.
INSTANTIATE_TEST_SUITE_P(Table, VersionEquality,
                         testing::Values(EqualPair{"3.1.0", "3.1.0+build.7"},
                                         EqualPair{"3.1.0+a", "3.1.0+b.001"},
                                         EqualPair{"3.2.0-rc.1+x", "3.2.0-rc.1"}));

class InvalidVersion : public testing::TestWithParam<const char*> {};

TEST_P(InvalidVersion, IsRefused) { EXPECT_FALSE(parse_version(GetParam())) << GetParam(); }

// 18446744073709551616 is one more than an unsigned 64-bit number holds; the ascending list has
// the largest that fits.
INSTANTIATE_TEST_SUITE_P(Table, InvalidVersion,
                         testing::Values("", "3", "3.1", "3.1.0.0", "v3.1.0", "03.1.0", "3.01.0", "3.1.00",
                                         "3.1.0-", "3.1.0-01", "3.1.0-a..b", "3.1.0+", "3.1.0+a+b",
                                         "3.1.0-a_b", " 3.1.0", "3.1.0 ", "3.-1.0", "3.1.x",
                                         "18446744073709551616.0.0", "3.1.0-ç"));

TEST(SemanticVersion, PartsAreRead) {
  auto s = parse_version("10.20.30-rc.1.x-y+001.sha");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->major, 10u);
  EXPECT_EQ(s->minor, 20u);
  EXPECT_EQ(s->patch, 30u);
  // Dots split the prerelease and the hyphen in "x-y" doesn't; build metadata stays one string,
  // zeros included.
  EXPECT_EQ(s->prerelease, (std::vector<std::string>{"rc", "1", "x-y"}));
  EXPECT_EQ(s->build, "001.sha");
}

struct ShortVersionRow {
  const char* version;
  const char* shortened;
};

class ShortVersion : public testing::TestWithParam<ShortVersionRow> {};

TEST_P(ShortVersion, KeepsTheFirstTwoParts) {
  EXPECT_EQ(short_version(GetParam().version), GetParam().shortened);
}

// The expected text ends before the second dot, whatever stands there: "3.2-rc.1" gives "3.2-rc".
// With fewer than two dots it is the whole input.
INSTANTIATE_TEST_SUITE_P(Table, ShortVersion,
                         testing::Values(ShortVersionRow{"3.2.0", "3.2"},
                                         ShortVersionRow{"3.2.0-beta.1", "3.2"}, ShortVersionRow{"4", "4"},
                                         ShortVersionRow{"10.0.0-rc.1", "10.0"},
                                         ShortVersionRow{"3.1", "3.1"}, ShortVersionRow{"3.2-rc.1", "3.2-rc"},
                                         ShortVersionRow{"3.2.0+build.5", "3.2"}, ShortVersionRow{"", ""}));

}  // namespace
