/*
 * Feeds update manifests and signature comments, built as text, to the parser and the comment
 * check, with no network or files involved. One builder produces a valid manifest for this build's
 * platform, and the cases replace one piece of it, so a refusal can be traced to that piece.
 * Versions are compared with a fixed running version, 3.1.0. A parse has three outcomes that the
 * tests keep apart: an error, a readable manifest with nothing newer, and an update to offer.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/update/manifest.hpp"

namespace {

using morvellan::platform::check_release_comment;
using morvellan::platform::max_manifest_size;
using morvellan::platform::parse_manifest;
using morvellan::platform::parse_version;
using morvellan::platform::platform_key;
using morvellan::platform::release_comment;

// The manifest's "platforms" object is searched by this key; the tests take it from the build so
// that they also pass on other processors.
const std::string platform_name = std::string(platform_key());

// A manifest with this build's entry; pieces replaced per case.
std::string manifest(const std::string& version = "\"3.2.0\"", const std::string& entry = "",
                     const std::string& extra = "") {
  // Pieces are raw JSON: a version brings its own quotes, which lets a case pass a number or null.
  // An empty "entry" means the valid default.
  std::string g =
      entry.empty() ? R"({"url": "https://localhost:8443/paket.tar.gz", "signature": "imza"})" : entry;
  // "extra" goes in front of "platforms", so it has to end with a comma unless a case completes it
  // later. The Windows entry is there so that the parser has to choose by key.
  return R"({"version": )" + version + R"(, "notes": "Yenilikler", "pub_date": "2025-01-02T03:04:05Z", )" +
         extra + R"("platforms": {"windows-x86_64": {"url": "https://x/y.exe", "signature": "s"}, ")" +
         platform_name + R"(": )" + g + "}}";
}

// Older than the builder's default of 3.2.0, so an unchanged manifest counts as an update.
morvellan::platform::SemanticVersion running() { return *parse_version("3.1.0"); }

TEST(UpdateManifest, NewerVersionIsOffered) {
  auto r = parse_manifest(manifest(), platform_name, running());
  ASSERT_TRUE(r) << r.error().message;
  // The outer result says whether the manifest could be read, the inner optional whether it offers
  // anything.
  ASSERT_TRUE(r->has_value());
  EXPECT_EQ((*r)->version, "3.2.0");
  EXPECT_EQ((*r)->url, "https://localhost:8443/paket.tar.gz");
  EXPECT_EQ((*r)->signature, "imza");
  EXPECT_EQ((*r)->notes, "Yenilikler");
  EXPECT_EQ((*r)->date, "2025-01-02T03:04:05Z");
}

TEST(UpdateManifest, PlatformKeyNamesThisBuild) {
#if defined(__x86_64__)
  // The full key is fixed for this processor only; on others just the "linux-" prefix is checked.
  EXPECT_EQ(platform_key(), "linux-x86_64");
#endif
  EXPECT_TRUE(platform_key().starts_with("linux-"));
}

struct VersionRow {
  const char* name;
  const char* version;
  bool offered;
};

void PrintTo(const VersionRow& line, std::ostream* os) { *os << line.name; }

class ManifestVersion : public testing::TestWithParam<VersionRow> {};

// A version that isn't greater is no error: the parse succeeds and holds no update.
TEST_P(ManifestVersion, OnlyAGreaterVersionIsAnUpdate) {
  auto r = parse_manifest(manifest(std::string("\"") + GetParam().version + "\""), platform_name, running());
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->has_value(), GetParam().offered);
}

// In semantic versioning a pre-release ranks below its release, so 3.1.0-rc.1 is older than the
// running 3.1.0 while 3.2.0-beta.1 is newer, and build metadata doesn't count. 10.0.0 shows that
// numbers are compared as numbers: as text, "10" would sort before "3".
INSTANTIATE_TEST_SUITE_P(Table, ManifestVersion,
                         testing::Values(VersionRow{"Equal", "3.1.0", false},
                                         VersionRow{"Lower", "3.0.9", false},
                                         VersionRow{"MuchLower", "2.99.99", false},
                                         VersionRow{"OnlyBuildMetadata", "3.1.0+yapi.2", false},
                                         VersionRow{"PrereleaseOfTheSame", "3.1.0-rc.1", false},
                                         VersionRow{"HigherPatch", "3.1.1", true},
                                         VersionRow{"PrereleaseOfTheNext", "3.2.0-beta.1", true},
                                         VersionRow{"TwoDigitMajor", "10.0.0", true}),
                         [](const auto& row) { return std::string(row.param.name); });

struct ErrorRow {
  const char* name;
  std::string text;
};

void PrintTo(const ErrorRow& line, std::ostream* os) { *os << line.name; }

class BadManifest : public testing::TestWithParam<ErrorRow> {};

// An unusable manifest has to be an error with a message; an empty result would look like being up
// to date.
TEST_P(BadManifest, IsAFailedCheck) {
  auto r = parse_manifest(GetParam().text, platform_name, running());
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().message.empty());
}

// The size must be at least that of the unpadded manifest plus the three bytes of the tail, or the
// unsigned subtraction below wraps.
std::string padded(std::size_t size) {
  // Valid JSON of the given size: the limit is what refuses it.
  std::string m = manifest("\"3.2.0\"", "", R"("dolgu": ")");
  std::string tail = R"(", )";
  // The searched text is 10 characters long, so this is the position just after the opening quote
  // of the filler's value.
  auto p = m.find(R"("dolgu": ")") + 10;
  // Adds size - m.size() - 3 filler bytes and the 3-byte tail, which closes the string and adds
  // the comma, so the result has exactly the asked size.
  m.insert(p, std::string(size - m.size() - tail.size(), 'x') + tail);
  return m;
}

// The first row is one byte over the limit. A version of 3.2 without quotes is a JSON number,
// while "3.2" in quotes is a string that lacks its third part. A missing entry for this platform
// is an error too, even when the version is newer.
INSTANTIATE_TEST_SUITE_P(
    Table, BadManifest,
    testing::Values(
        ErrorRow{"TooLarge", padded(max_manifest_size + 1)}, ErrorRow{"BrokenJson", manifest().substr(0, 40)},
        ErrorRow{"Empty", ""}, ErrorRow{"Array", "[1, 2]"}, ErrorRow{"String", "\"3.2.0\""},
        ErrorRow{"NoVersion", R"({"platforms": {}})"}, ErrorRow{"VersionIsANumber", manifest("3.2")},
        ErrorRow{"VersionIsNull", manifest("null")}, ErrorRow{"VersionUnreadable", manifest("\"3.2\"")},
        ErrorRow{"NotesIsANumber", R"({"version": "3.2.0", "notes": 5, "platforms": {}})"},
        ErrorRow{"DateIsAnObject", R"({"version": "3.2.0", "pub_date": {}, "platforms": {}})"},
        ErrorRow{"NoPlatforms", R"({"version": "3.2.0"})"},
        ErrorRow{"PlatformsIsAnArray", R"({"version": "3.2.0", "platforms": []})"},
        ErrorRow{
            "NoEntryForThisPlatform",
            R"({"version": "3.2.0", "platforms": {"windows-x86_64": {"url": "https://x", "signature": "s"}}})"},
        ErrorRow{"EntryIsAString", manifest("\"3.2.0\"", "\"https://x\"")},
        ErrorRow{"NoUrl", manifest("\"3.2.0\"", R"({"signature": "s"})")},
        ErrorRow{"NoSignature", manifest("\"3.2.0\"", R"({"url": "https://x"})")},
        ErrorRow{"UrlIsANumber", manifest("\"3.2.0\"", R"({"url": 7, "signature": "s"})")},
        ErrorRow{"SignatureIsAnArray", manifest("\"3.2.0\"", R"({"url": "https://x", "signature": ["s"]})")},
        ErrorRow{"InvalidUtf8", manifest("\"3.2.0\"", "", "\"a\xff\": 1, ")}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(UpdateManifest, ExactlyAtTheLimitIsRead) {
  auto m = padded(max_manifest_size);
  // Checks the padding arithmetic first; a manifest a byte short would pass without testing the
  // limit.
  ASSERT_EQ(m.size(), max_manifest_size);
  auto r = parse_manifest(m, platform_name, running());
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_TRUE(r->has_value());
}

TEST(UpdateManifest, NotesAndDateMayBeMissing) {
  auto r = parse_manifest(R"({"version": "3.2.0", "platforms": {")" + platform_name +
                              R"(": {"url": "https://x/p", "signature": "s"}}})",
                          platform_name, running());
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_TRUE(r->has_value());
}

// -- the signature's trusted comment binds the package to one release and platform -----------------

TEST(ReleaseComment, NamesTheProductVersionAndPlatform) {
  EXPECT_EQ(release_comment("3.2.0", "linux-x86_64"), "morvellan 3.2.0 linux-x86_64");
}

// "comment" is the text as signed, and "accepted" tells whether it may go with a 3.2.0 update for
// this platform.
struct CommentRow {
  const char* name;
  std::string comment;
  bool accepted;
};

void PrintTo(const CommentRow& row, std::ostream* os) { *os << row.name; }

class ReleaseCommentCheck : public testing::TestWithParam<CommentRow> {};

TEST_P(ReleaseCommentCheck, OnlyTheOfferedReleaseForThisPlatformIsTaken) {
  morvellan::platform::Update update{"3.2.0", "", "", "https://localhost/p.tar.gz", "imza"};
  auto r = check_release_comment(GetParam().comment, update, platform_name);
  if (GetParam().accepted) {
    EXPECT_TRUE(r) << r.error().message;
    return;
  }
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message.starts_with("paketin imzası bu sürüm ve platform için değil")) << r.error().message;
  // The refusal also names the comment that would have been accepted.
  EXPECT_NE(r.error().message.find("beklenen \"morvellan 3.2.0 " + platform_name + "\""), std::string::npos)
      << r.error().message;
}

// The match is exact: a doubled space or a word after the platform is enough to refuse, and so is
// a pre-release of the offered version.
INSTANTIATE_TEST_SUITE_P(
    Table, ReleaseCommentCheck,
    testing::Values(CommentRow{"TheOfferedRelease", "morvellan 3.2.0 " + platform_name, true},
                    // A withdrawn or older release's package offered as 3.2.0.
                    CommentRow{"AnotherVersion", "morvellan 3.1.5 " + platform_name, false},
                    CommentRow{"APreReleaseOfIt", "morvellan 3.2.0-rc.1 " + platform_name, false},
                    CommentRow{"AnotherPlatform", "morvellan 3.2.0 windows-x86_64", false},
                    CommentRow{"AnotherProduct", "baska 3.2.0 " + platform_name, false},
                    // What minisign writes when no comment is given.
                    CommentRow{"MinisignsDefault", "timestamp:1735787045\tfile:paket.tar.gz\thashed", false},
                    CommentRow{"Empty", "", false},
                    CommentRow{"ExtraSpace", "morvellan  3.2.0 " + platform_name, false},
                    CommentRow{"MoreAfterIt", "morvellan 3.2.0 " + platform_name + " deneme", false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ReleaseCommentCheck, ShowsTheServersCommentOnlyAsPlainShortText) {
  morvellan::platform::Update update{"3.2.0", "", "", "", ""};
  auto r = check_release_comment("morvellan 3.2.0\x1b[2J\u202e" + std::string(300, 'x'), update, platform_name);
  ASSERT_FALSE(r);
  const auto& message = r.error().message;
  EXPECT_EQ(message.find('\x1b'), std::string::npos) << message;
  EXPECT_EQ(message.find("\u202e"), std::string::npos) << message;
  EXPECT_NE(message.find("imzada \"morvellan 3.2.0?[2J???xxx"), std::string::npos) << message;
  // The 300 x's alone would exceed this, so the comment has to be cut short.
  EXPECT_LT(message.size(), 250u) << message;
}

}  // namespace
