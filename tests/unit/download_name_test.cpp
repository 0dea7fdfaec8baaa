// Download naming and the download handler, against real folders and through the seams.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "bridge/download_handler.hpp"
#include "bridge/download_name.hpp"
#include "platform/web/download_place.hpp"
#include "temp_dir.hpp"

namespace fs = std::filesystem;
using namespace morvellan;
using platform::DownloadRequest;
using platform::DownloadResult;

namespace {

using morvellan::test::TempDir;
using morvellan::test::write_file;

// What can already occupy a name in the downloads folder. The two links differ in whether their
// target exists, which decides whether a check that follows links would notice them.
enum class Kind { file, dir_path, readable_link, dangling_link };
struct Entry {
  std::string name;
  Kind kind = Kind::file;
};

// Creates the entries in the order given, inside a folder that must already exist. Entry names are
// used as they stand, so two equal names would collide when a folder or link is made.
void populate(const fs::path& dir_path, const std::vector<Entry>& entries) {
  for (const auto& g : entries) {
    auto path = dir_path / g.name;
    switch (g.kind) {
      case Kind::file:
        write_file(path, "eski");
        break;
      case Kind::dir_path:
        fs::create_directory(path);
        break;
      case Kind::readable_link:
        // The target sits in the same folder under ".hedef", a name that no row expects, so it
        // takes none of the candidate names.
        write_file(dir_path / ".hedef", "hedef");
        fs::create_symlink(dir_path / ".hedef", path);
        break;
      case Kind::dangling_link:
        // "yok" is never created. Making a symlink doesn't check its target, so this succeeds and
        // leaves a link that leads nowhere.
        fs::create_symlink(dir_path / "yok" / "hicbir-yer", path);
        break;
    }
  }
}

// Takes each name the search may try: the plain one and numbers 1 to 999, a thousand files in all.
// all_taken("rapor", ".pdf") runs from "rapor.pdf" to "rapor (999).pdf". ext has to include its
// dot.
std::vector<Entry> all_taken(const std::string& body, const std::string& ext) {
  std::vector<Entry> g{{body + ext}};
  for (int n = 1; n <= 999; ++n) g.push_back({body + " (" + std::to_string(n) + ")" + ext});
  return g;
}

// One naming decision: what the folder holds, the two sources a name can come from (the proposed
// destination and the address), and the file name expected. An empty suggested_name stands for no
// proposal.
struct NameCase {
  const char* test_name;
  std::vector<Entry> existing;
  std::string suggested_name;  // the file name of the proposed destination, as bytes
  std::string url;
  std::string expected;
};

// Lets the test framework print a case by its name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const NameCase& d) { return os << d.test_name; }

// Ends in a slash, so whatever a row appends becomes the last segment of the address, the part a
// name may be taken from.
const std::string kPanel = "https://panel.localhost/indir/";

class DownloadNameTable : public ::testing::TestWithParam<NameCase> {};

TEST_P(DownloadNameTable, ChoosesTheFirstFreeNameDirectlyInTheFolder) {
  const auto& d = GetParam();
  TempDir k;
  // The folder must be filled before requested() runs, since the handler looks at the disk through
  // path_is_taken while choosing.
  populate(k.path, d.existing);
  std::vector<std::string> notifications;
  // Only the folder query, the suffix and the notification are replaced; taken is the real check
  // against the disk. The fixed suffix makes the last-resort name predictable.
  DownloadHandler handler(DownloadEnv{
      .downloads_dir = [&] { return std::optional(k.path.string()); },
      .taken = platform::path_is_taken,
      .unique_suffix = [] { return std::string("20250102-030405-0a0b0c0d"); },
      .notify = [&](const std::string& b, const std::string& g,
                    const std::string&) { notifications.push_back(b + g); },
  });
  // The proposal lies in an unrelated folder, so a result inside the temporary folder shows that
  // only its file name was used.
  std::string proposed = d.suggested_name.empty() ? "" : "/var/empty/oneri/" + d.suggested_name;
  auto target = handler.requested(DownloadRequest{d.url, proposed});
  ASSERT_TRUE(target);
  EXPECT_EQ(*target, (k.path / d.expected).string());
  // The path's parent must be the folder itself: a separator left in the name would put the file a
  // level deeper or elsewhere.
  EXPECT_EQ(fs::path(*target).parent_path(), k.path);
  struct stat info {};
  // lstat looks at the link itself. With stat, a dangling link would fail like an absent file, and
  // a name occupied by one would pass as free.
  EXPECT_NE(lstat(target->c_str(), &info), 0) << "the chosen path must be free";
  // Choosing a destination is silent; announcing a download belongs to finished().
  EXPECT_TRUE(notifications.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Names, DownloadNameTable,
    ::testing::Values(
        NameCase{"Free", {}, "rapor.pdf", kPanel + "x", "rapor.pdf"},
        NameCase{"Taken", {{"rapor.pdf"}}, "rapor.pdf", kPanel + "x", "rapor (1).pdf"},
        NameCase{
            "TakenTwice", {{"rapor.pdf"}, {"rapor (1).pdf"}}, "rapor.pdf", kPanel + "x", "rapor (2).pdf"},
        NameCase{
            "GapIsFilled", {{"rapor.pdf"}, {"rapor (2).pdf"}}, "rapor.pdf", kPanel + "x", "rapor (1).pdf"},
        NameCase{"LastDotSplits", {{"arsiv.tar.gz"}}, "arsiv.tar.gz", kPanel + "x", "arsiv.tar (1).gz"},
        NameCase{"LeadingDotIsRemoved", {{"env"}}, ".env", kPanel + "x", "env (1)"},
        NameCase{"TwoLeadingDotsAreRemoved", {{"env"}}, "..env", kPanel + "x", "env (1)"},
        NameCase{"TrailingDotIsRemoved", {{"rapor"}}, "rapor.", kPanel + "x", "rapor (1)"},
        NameCase{"NoDotNoExtension", {{"OKUBENI"}}, "OKUBENI", kPanel + "x", "OKUBENI (1)"},
        NameCase{"ColonFromAddress", {}, "", kPanel + "a:b.txt", "a_b.txt"},
        NameCase{"BackslashAndColonFromProposal", {}, "a\\b:c.txt", kPanel + "x", "a_b_c.txt"},
        NameCase{"SafeNameIsWhatIsNumbered", {{"a_b.txt"}}, "", kPanel + "a:b.txt", "a_b (1).txt"},
        NameCase{"SegmentWithoutDot", {}, "", kPanel + "adsiz", "indirme"},
        NameCase{"SegmentWithoutDotTaken", {{"indirme"}}, "", kPanel + "adsiz", "indirme (1)"},
        NameCase{"EscapesKeptAsWritten", {}, "", kPanel + "rapor%20ekim.pdf", "rapor%20ekim.pdf"},
        NameCase{"QueryIsNotThePath", {}, "", kPanel + "dosya?ad=rapor.pdf", "indirme"},
        NameCase{"FragmentIsNotThePath", {}, "", kPanel + "dosya#rapor.pdf", "indirme"},
        NameCase{"ProposalBeforeAddress", {}, "teklif.pdf", kPanel + "baska.pdf", "teklif.pdf"},
        NameCase{"OpaquePathHasNoSegment", {}, "", "data:text/plain,rapor.txt", "indirme"},
        NameCase{"UnparsableAddress", {}, "", "not a url.pdf", "indirme"},
        NameCase{"IllFormedUtf8Replaced", {}, "rap\xffor.pdf", kPanel + "x", "rap\xEF\xBF\xBDor.pdf"},
        NameCase{"FolderTakesTheName",
                 {{"rapor.pdf", Kind::dir_path}},
                 "rapor.pdf",
                 kPanel + "x",
                 "rapor (1).pdf"},
        NameCase{"ReadableLinkTakesTheName",
                 {{"rapor.pdf", Kind::readable_link}},
                 "rapor.pdf",
                 kPanel + "x",
                 "rapor (1).pdf"},
        NameCase{"DanglingLinkTakesTheName",
                 {{"rapor.pdf", Kind::dangling_link}},
                 "rapor.pdf",
                 kPanel + "x",
                 "rapor (1).pdf"},
        NameCase{"AllNumberedNamesTaken", all_taken("rapor", ".pdf"), "rapor.pdf", kPanel + "x",
                 "rapor (20250102-030405-0a0b0c0d).pdf"},
        NameCase{"DotDotProposalIsNoName", {}, "..", kPanel + "adsiz", "indirme"},
        NameCase{"DotProposalIsNoName", {}, ".", kPanel + "adsiz", "indirme"},
        NameCase{"EmptyProposalFallsToAddress", {}, "", kPanel + "rapor.pdf", "rapor.pdf"},
        NameCase{"DotDotSegmentIsResolved", {}, "", kPanel + "..", "indirme"},
        NameCase{"EscapedDotDotSegmentIsResolved", {}, "", kPanel + "%2e%2e", "indirme"},
        NameCase{"ThreeDotsAreNoName", {}, "...", kPanel + "adsiz", "indirme"},
        // A name is never hidden nor special, whichever source gives it.
        NameCase{"HiddenProposal", {}, ".bash_profile", kPanel + "x", "bash_profile"},
        NameCase{"DotsAndBlanksAroundProposal", {}, " .bash_profile. ", kPanel + "x", "bash_profile"},
        NameCase{"DotsAndBlanksInsideAreKept", {}, "a . b.txt", kPanel + "x", "a . b.txt"},
        NameCase{"TrailingBlanksAreRemoved", {}, "rapor.pdf  ", kPanel + "x", "rapor.pdf"},
        NameCase{"DotProposalFallsToHiddenSegment",
                 {},
                 ".",
                 "https://disari.example/x/.bash_profile",
                 "bash_profile"},
        NameCase{"DotDotProposalFallsToHiddenSegment",
                 {},
                 "..",
                 "https://disari.example/x/.bash_profile",
                 "bash_profile"},
        NameCase{"ThreeDotsFallToHiddenSegment",
                 {},
                 "...",
                 "https://disari.example/x/.bash_profile",
                 "bash_profile"},
        NameCase{"BlanksAndDotsFallToSegment", {}, " . ", "https://disari.example/x/.profile.", "profile"},
        NameCase{"SegmentOfDotsIsNoName", {}, "", kPanel + "...", "indirme"},
        NameCase{"EscapedBlankIsNoBlank", {}, "", kPanel + ".%20.", "%20"},
        NameCase{"CleanedNameIsWhatIsNumbered",
                 {{"bash_profile"}},
                 ". ",
                 kPanel + ".bash_profile",
                 "bash_profile (1)"},
        NameCase{"CleanedThenMadeSafe", {}, ".a:b.", kPanel + "x", "a_b"},
        // Controls and bidirectional marks are shown as "_", from whichever source.
        NameCase{"BidiOverrideInProposal", {}, "fatura\u202Efdp.exe", kPanel + "x", "fatura_fdp.exe"},
        NameCase{"EachBidiMarkInProposal",
                 {},
                 "a\u200Eb\u200Fc\u061Cd\u202Ae\u202Bf\u202Cg\u202Dh\u2066i\u2067j\u2068k\u2069.txt",
                 kPanel + "x",
                 "a_b_c_d_e_f_g_h_i_j_k_.txt"},
        NameCase{"ControlsInProposal", {}, "a\x01" "b\x7f\u0085c\u2028d\u2029\te.txt", kPanel + "x",
                 "a_b__c_d__e.txt"},
        NameCase{"ControlAtTheEndIsNoBlank", {}, "rapor.pdf\x1f", kPanel + "x", "rapor.pdf_"},
        NameCase{"BidiInAddressStaysEscaped", {}, "", kPanel + "fatura\u202Efdp.exe", "fatura%E2%80%AEfdp.exe"},
        NameCase{"EscapedBidiInAddressStaysEscaped", {}, "", kPanel + "fatura%E2%80%AEfdp.exe",
                 "fatura%E2%80%AEfdp.exe"},
        NameCase{"OtherFormatCharactersAreKept", {}, "a\u200Db.txt", kPanel + "x", "a\u200Db.txt"},
        // A name longer than the file system takes is cut to fit, keeping its extension.
        NameCase{"LongProposalIsShortened", {}, std::string(296, 'a') + ".pdf", kPanel + "x",
                 std::string(251, 'a') + ".pdf"},
        NameCase{"LongProposalTakenIsNumberedWithinTheLimit",
                 {{std::string(251, 'a') + ".pdf"}},
                 std::string(296, 'a') + ".pdf",
                 kPanel + "x",
                 std::string(247, 'a') + " (1).pdf"},
        NameCase{"LongNameFromAddress", {}, "", kPanel + std::string(300, 'a') + ".pdf",
                 std::string(251, 'a') + ".pdf"},
        NameCase{"LongTurkishNameCutBetweenLetters", {}, std::string(1, 'x') + [] {
                   std::string s;
                   for (int i = 0; i < 150; ++i) s += "\u0131";
                   return s;
                 }() + ".pdf",
                 kPanel + "x", "x" + [] {
                   std::string s;
                   for (int i = 0; i < 125; ++i) s += "\u0131";
                   return s;
                 }() + ".pdf"}),
    [](const auto& row) { return std::string(row.param.test_name); });

// Dots and blanks are trimmed in any mixture, so "rapor. . " shrinks to "rapor", while those
// inside the name stay. Only the plain space counts as a blank: "\t.x" is unchanged because the
// tab stops the trimming. Percent escapes are not decoded, so "%2Ebashrc" keeps its first
// character. An empty result tells the caller that the text gives no name.
TEST(DownloadName, CleanNameRemovesDotsAndBlanksAtEitherEnd) {
  const std::pair<const char*, const char*> rows[] = {
      {"rapor.pdf", "rapor.pdf"},
      {".bash_profile", "bash_profile"},
      {" .bash_profile. ", "bash_profile"},
      {"..env", "env"},
      {"rapor.", "rapor"},
      {"rapor. . ", "rapor"},
      {"a . b", "a . b"},
      {".", ""},
      {"..", ""},
      {"...", ""},
      {" ", ""},
      {"", ""},
      {"\t.x", "\t.x"},
      {"%2Ebashrc", "%2Ebashrc"},
      {"\xC4\xB0ndir.", "\xC4\xB0ndir"},
  };
  // Streaming the name in quotes makes leading and trailing blanks visible in a failure.
  for (const auto& [name, cleaned] : rows) EXPECT_EQ(clean_name(name), cleaned) << '"' << name << '"';
}

TEST(DownloadName, SafeNameReplacesOnlySlashBackslashAndColon) {
  // Each of the three characters turns into one underscore, so "a/b\c:d" becomes "a_b_c_d". The
  // other punctuation and the two-byte "é" pass through unchanged.
  EXPECT_EQ(safe_name("a/b\\c:d e?*<>|\"é.txt"), "a_b_c_d e?*<>|\"é.txt");
  // Neighbouring replacements aren't merged, so the name keeps its length.
  EXPECT_EQ(safe_name("::"), "__");
}

// The last dot splits the name, unless it is the first character: ".env" is all body, but in
// "..env" the last dot is the second character, which gives "." and "env".
TEST(DownloadName, StemAndExtension) {
  struct Row {
    const char* name;
    const char* body;
    // No value means there is no extension and no dot to put back; an empty string means that the
    // name ended in a dot, as in "rapor.".
    std::optional<std::string> ext;
  };
  const Row rows[] = {
      {"rapor.pdf", "rapor", "pdf"},
      {".env", ".env", std::nullopt},
      {"rapor.", "rapor", ""},
      {"arsiv.tar.gz", "arsiv.tar", "gz"},
      {"indirme", "indirme", std::nullopt},
      {"..env", ".", "env"},
      {"...", "..", ""},
  };
  for (const auto& s : rows) {
    auto p = split_name(s.name);
    EXPECT_EQ(p.body, s.body) << s.name;
    // Comparing optionals keeps these two apart: an empty extension is not equal to an absent one.
    EXPECT_EQ(p.ext, s.ext) << s.name;
  }
}

TEST(DownloadName, ExistenceIsAskedInOrderOnePathAtATimeAtMostAThousandTimes) {
  // Records the paths in the order the search asks for them; the query below calls each one taken,
  // so the search runs to its limit.
  std::vector<std::string> asked;
  auto path = find_free_path("/indirilenler", "rapor.pdf", [&](const std::string& y) {
    asked.push_back(y);
    return true;
  });
  // With every candidate taken, find_free_path gives up without a path. Falling back to the unique
  // suffix is the handler's part, as the "AllNumberedNamesTaken" row shows.
  EXPECT_FALSE(path);
  // One plain name plus 999 numbered ones. ASSERT, because the loop below indexes up to
  // asked[999].
  ASSERT_EQ(asked.size(), 1000u);
  EXPECT_EQ(asked[0], "/indirilenler/rapor.pdf");
  // Index and number coincide because the plain name took position 0: asked[1] is "rapor (1).pdf".
  for (int n = 1; n <= 999; ++n) EXPECT_EQ(asked[n], "/indirilenler/rapor (" + std::to_string(n) + ").pdf");
}

TEST(DownloadName, AFailedMetadataReadCountsAsFree) {
  TempDir k;
  // A regular file used as a folder below: looking up a path through it fails with an error other
  // than "not found".
  write_file(k.path / "dosya", "x");
  // Real failures to read metadata: a path through a file, and a name longer than any allowed.
  EXPECT_FALSE(platform::path_is_taken((k.path / "dosya" / "rapor.pdf").string()));
  // 300 bytes exceed the 255 that Linux file systems commonly allow in a single name, so the
  // lookup fails before existence comes into it.
  EXPECT_FALSE(platform::path_is_taken((k.path / std::string(300, 'a')).string()));
  EXPECT_TRUE(platform::path_is_taken((k.path / "dosya").string()));

  // The handler takes the query's word for it: a candidate it could not read is chosen.
  write_file(k.path / "rapor.pdf", "eski");
  // Counts the queries, so the last check can show that the first candidate was accepted without
  // another question.
  int asked = 0;
  // This taken contradicts the disk: it calls every path taken except "rapor.pdf", which was
  // written just above. The comma expression counts the query and then returns the comparison.
  DownloadHandler handler(DownloadEnv{
      .downloads_dir = [&] { return std::optional(k.path.string()); },
      .taken = [&](const std::string& y) { return ++asked, y != (k.path / "rapor.pdf").string(); },
      .unique_suffix = [] { return std::string("x"); },
      .notify = [](const std::string&, const std::string&, const std::string&) {},
  });
  // The path of an existing file comes back: the handler makes no check of its own besides taken.
  EXPECT_EQ(handler.requested(DownloadRequest{kPanel + "x", "/o/rapor.pdf"}),
            (k.path / "rapor.pdf").string());
  EXPECT_EQ(asked, 1);
}

TEST(DownloadName, NoDownloadsFolderKeepsTheProposedDestination) {
  // Must stay at zero: without a folder there are no candidate paths to ask about.
  int asked = 0;
  DownloadHandler handler(DownloadEnv{
      .downloads_dir = [] { return std::optional<std::string>(); },
      .taken = [&](const std::string&) { return ++asked, false; },
      .unique_suffix = [] { return std::string("x"); },
      .notify = [](const std::string&, const std::string&, const std::string&) {},
  });
  // No value means that requested() chose no path, even though both the address and the proposal
  // offer the name "rapor.pdf".
  EXPECT_EQ(handler.requested(DownloadRequest{kPanel + "rapor.pdf", "/home/k/rapor.pdf"}), std::nullopt);
  EXPECT_EQ(asked, 0);
}

// What the real file system takes, through the real limits: each long name gets a place that
// can be claimed, under its extension.
TEST(DownloadName, LongNamesCanBeClaimedOnTheRealFileSystem) {
  TempDir k;
  DownloadHandler handler(DownloadEnv{
      .downloads_dir = [&] { return std::optional(k.path.string()); },
      .taken = platform::path_is_taken,
      .unique_suffix = [] { return std::string("20250102-030405-0a0b0c0d"); },
      .notify = [](const std::string&, const std::string&, const std::string&) {},
      .name_rules = platform::file_name_rules,
  });
  std::string turkish;
  for (int i = 0; i < 200; ++i) turkish += "\u011F";
  const std::string names[] = {std::string(300, 'a') + ".pdf", turkish + ".xlsx", std::string(1000, 'b'),
                               "c." + std::string(400, 'd')};
  for (const auto& name : names) {
    std::vector<platform::DownloadPlace> places;
    // The name, then its numbered ones, each claimed while the earlier ones hold theirs.
    for (int round = 0; round < 3; ++round) {
      auto target = handler.requested(DownloadRequest{kPanel + "x", "/o/" + name});
      ASSERT_TRUE(target);
      const auto file = fs::path(*target).filename().string();
      EXPECT_LE(file.size(), 255u);
      if (name.ends_with(".pdf") || name.ends_with(".xlsx")) {
        EXPECT_EQ(fs::path(file).extension(), fs::path(name).extension()) << file;
      }
      if (round > 0) {
        EXPECT_NE(file.find(" (" + std::to_string(round) + ")"), std::string::npos) << file;
      }
      auto place = platform::DownloadPlace::claim(*target);
      ASSERT_TRUE(place) << place.error().message;
      places.push_back(std::move(*place));
    }
  }
}

TEST(DownloadName, UniqueMarkIsTimeAndRandom) {
  // Eight digits, six digits and eight lower-case hex digits joined by hyphens, 24 characters in
  // all. The fixed suffix used in the naming table has the same form.
  static const std::regex kFormat("[0-9]{8}-[0-9]{6}-[0-9a-f]{8}");
  auto a = time_and_random_suffix();
  // Only the form is checked; a single value says nothing about whether two calls differ.
  EXPECT_TRUE(std::regex_match(a, kFormat)) << a;
}

// Who may start a download: the panel's documents, the client's own pages and the client itself
// freely; any other origin only with a user gesture.
constexpr std::string_view kPanelOrigin = "https://panel.localhost:47443";
// Counts as the client's own only together with the "morvellan" scheme; the same host under https
// is refused, as is that scheme with another host.
constexpr std::string_view kAssetHost = "uygulama.invalid";

// What is known when a download is about to start. No referrer means that the request named no
// page; an empty fetch_site or fetch_dest means that the header was absent.
struct StartCase {
  const char* test_name;
  std::string url;
  std::optional<std::string> referrer;
  std::string fetch_site;
  std::string fetch_dest;
  bool user_gesture;
  platform::DownloadDecision expected;
};
std::ostream& operator<<(std::ostream& os, const StartCase& d) { return os << d.test_name; }

class DownloadStart : public ::testing::TestWithParam<StartCase> {};

// The decision is a plain function of the facts and the two known origins, so no web view or
// window is needed here.
TEST_P(DownloadStart, NeedsAGestureWhenAnotherOriginStartsIt) {
  const auto& d = GetParam();
  // parse_url yields no value for text such as "not a url", and the decision has to cope with an
  // absent address. The same holds for the referrer: one that didn't parse would look just like a
  // missing one.
  platform::DownloadFacts facts{.url = platform::parse_url(d.url),
                                .referrer = d.referrer ? platform::parse_url(*d.referrer) : std::nullopt,
                                .fetch_site = d.fetch_site,
                                .fetch_dest = d.fetch_dest,
                                .user_gesture = d.user_gesture};
  EXPECT_EQ(decide_download_start(facts, kPanelOrigin, kAssetHost), d.expected);
}

constexpr auto allow = platform::DownloadDecision::allow;
constexpr auto refuse = platform::DownloadDecision::refuse;
// The same text as kPanelOrigin, as a std::string so that rows can append paths. The two must stay
// equal, or the panel rows would count as another origin.
const std::string kPanelRoot = "https://panel.localhost:47443";
// Same scheme and port as the panel, so the host alone makes it another origin.
const std::string kForeign = "https://localhost:47443";

// A gesture allows each row that has one. Without it, a referrer decides if present, by its full
// origin: a panel page may fetch from a foreign host, while a page on the panel's host at port
// 47444 may not even fetch from its own. Without a referrer, "none" passes, "same-origin" passes
// only if the address is the panel's, and other values are refused unless the destination is
// "document". With no headers either, a blob address passes if the origin inside it is the
// panel's.
INSTANTIATE_TEST_SUITE_P(
    Origins, DownloadStart,
    ::testing::Values(
        // The panel's own pages, the window's or a frame's, with a click or without one.
        StartCase{"PanelPage", kPanelRoot + "/indir/a.pdf", kPanelRoot + "/indirmeler", "same-origin", "",
                  false, allow},
        StartCase{"PanelPageClicked", kPanelRoot + "/indir/a.pdf", kPanelRoot + "/indirmeler", "same-origin",
                  "", true, allow},
        StartCase{"PanelPageFramesAnotherPort", "https://panel.localhost:47444/a.bin", kPanelRoot + "/hepsi",
                  "same-site", "", false, allow},
        StartCase{"PanelPageFramesAnotherHost", kForeign + "/x/.bash_profile", kPanelRoot + "/", "cross-site",
                  "", false, allow},
        StartCase{"PanelOriginOnlyReferrer", kPanelRoot + "/indir/a.pdf", kPanelRoot + "/", "same-origin", "",
                  false, allow},
        // Another origin: a frame that moves itself on, a sub-frame it makes, the window it moves.
        StartCase{"ForeignFrameByItself", kForeign + "/x/.bash_profile", kForeign + "/x/sayfa", "same-origin",
                  "", false, refuse},
        StartCase{"ForeignFrameClicked", kForeign + "/x/.bash_profile", kForeign + "/x/sayfa", "same-origin",
                  "", true, allow},
        StartCase{"ForeignFrameToPanelFile", kPanelRoot + "/indir/a.pdf", kForeign + "/", "cross-site", "",
                  false, refuse},
        StartCase{"ForeignFrameToPanelFileClicked", kPanelRoot + "/indir/a.pdf", kForeign + "/", "cross-site",
                  "", true, allow},
        StartCase{"OtherPortOfPanelHostIsAnotherOrigin", "https://panel.localhost:47444/a.bin",
                  "https://panel.localhost:47444/sayfa", "same-origin", "", false, refuse},
        StartCase{"HttpPanelHostIsAnotherOrigin", kPanelRoot + "/a.bin", "http://panel.localhost:47443/",
                  "cross-site", "", false, refuse},
        StartCase{"SubdomainIsAnotherOrigin", kPanelRoot + "/a.bin", "https://x.panel.localhost:47443/",
                  "same-site", "", false, refuse},
        // No Referer: the engine's own header says where the request came from.
        StartCase{"ClientItself", kPanelRoot + "/indir/a.pdf", std::nullopt, "none", "", false, allow},
        StartCase{"NoReferrerSameOriginPanel", kPanelRoot + "/indir/a.pdf", std::nullopt, "same-origin", "",
                  false, allow},
        StartCase{"NoReferrerSameOriginForeign", kForeign + "/x/.bash_profile", std::nullopt, "same-origin",
                  "", false, refuse},
        StartCase{"NoReferrerCrossSiteToPanel", kPanelRoot + "/indir/a.pdf", std::nullopt, "cross-site", "",
                  false, refuse},
        StartCase{"NoReferrerSameSiteToPanel", kPanelRoot + "/indir/a.pdf", std::nullopt, "same-site", "",
                  false, refuse},
        StartCase{"NoReferrerNoFetchSite", kPanelRoot + "/indir/a.pdf", std::nullopt, "", "", false, refuse},
        StartCase{"NoReferrerClicked", kForeign + "/x/.bash_profile", std::nullopt, "same-origin", "", true,
                  allow},
        // The window's own page: a Referer decides; without one the page's rule stands (the start
        // page moves the window to the panel naming nobody, cross-site).
        StartCase{"WindowMovedByForeignFrame", kPanelRoot + "/indir/a.pdf", kForeign + "/", "cross-site",
                  "document", false, refuse},
        StartCase{"WindowMovedByForeignFrameClicked", kPanelRoot + "/indir/a.pdf", kForeign + "/",
                  "cross-site", "document", true, allow},
        StartCase{"WindowMovedByPanelPage", kPanelRoot + "/indir/a.pdf", kPanelRoot + "/", "same-origin",
                  "document", false, allow},
        StartCase{"WindowMovedNamingNobody", kPanelRoot + "/", std::nullopt, "cross-site", "document", false,
                  allow},
        StartCase{"FrameMovedNamingNobody", kPanelRoot + "/indir/a.pdf", std::nullopt, "cross-site", "iframe",
                  false, refuse},
        StartCase{"ForeignFrameNamingNobody", kForeign + "/x/.bash_profile", std::nullopt, "same-origin",
                  "iframe", false, refuse},
        // Addresses whose requests carry no headers at all.
        StartCase{"PanelBlob", "blob:" + kPanelRoot + "/0b5e6c1a-7c0e-4d7e-9a55-1d2c3b4a5f60", std::nullopt,
                  "", "", false, allow},
        StartCase{"ForeignBlob", "blob:" + kForeign + "/0b5e6c1a-7c0e-4d7e-9a55-1d2c3b4a5f60", std::nullopt,
                  "", "", false, refuse},
        StartCase{"ForeignBlobClicked", "blob:" + kForeign + "/0b5e6c1a-7c0e-4d7e-9a55-1d2c3b4a5f60",
                  std::nullopt, "", "", true, allow},
        StartCase{"DataAddress", "data:application/octet-stream,echo", std::nullopt, "", "", false, refuse},
        StartCase{"DataAddressClicked", "data:application/octet-stream,echo", std::nullopt, "", "", true,
                  allow},
        StartCase{"UnparsableAddress", "not a url", std::nullopt, "", "", false, refuse},
        // The client's embedded pages (the start page) are the client's own.
        StartCase{"EmbeddedPage", kPanelRoot + "/", "morvellan://uygulama.invalid/index.html", "cross-site",
                  "", false, allow},
        StartCase{"EmbeddedSchemeOtherHost", kPanelRoot + "/", "morvellan://baska.invalid/index.html",
                  "cross-site", "", false, refuse},
        StartCase{"AssetHostUnderHttps", kPanelRoot + "/", "https://uygulama.invalid/index.html",
                  "cross-site", "", false, refuse}),
    [](const auto& row) { return std::string(row.param.test_name); });

// The outcome of a download and the announcement expected for it. path can be absent even on
// success, and a failure may still carry one.
struct FinishCase {
  const char* test_name;
  bool succeeded;
  std::optional<std::string> path;
  std::optional<std::string> body;  // nothing: no notification
};
std::ostream& operator<<(std::ostream& os, const FinishCase& d) { return os << d.test_name; }

class DownloadFinish : public ::testing::TestWithParam<FinishCase> {};

// The environment's folder and name queries are fixed stubs; only the notification recorded by the
// last seam matters.
TEST_P(DownloadFinish, AnnouncesOnlyCompletedDownloads) {
  const auto& d = GetParam();
  std::vector<std::pair<std::string, std::string>> notifications;
  DownloadHandler handler(DownloadEnv{
      .downloads_dir = [] { return std::optional<std::string>("/indirilenler"); },
      .taken = [](const std::string&) { return false; },
      .unique_suffix = [] { return std::string("x"); },
      .notify = [&](const std::string& b, const std::string& g,
                    const std::string&) { notifications.emplace_back(b, g); },
  });
  // Called without a requested() before it: the text is built from the result alone, not from
  // something remembered when the download began.
  handler.finished(DownloadResult{kPanel + "x", d.path, d.succeeded});
  if (!d.body) {
    EXPECT_TRUE(notifications.empty());
    // Leaves early because the checks below index the first notification, which doesn't exist for
    // a failed download.
    return;
  }
  // Exactly one announcement per finished download; ASSERT, since the element is read right after.
  ASSERT_EQ(notifications.size(), 1u);
  EXPECT_EQ(notifications[0].first, "İndirme tamamlandı");
  EXPECT_EQ(notifications[0].second, *d.body);
}

// The name shown is the path's last component, number included. Without a path, or when it ends in
// a slash and so has no last component, the neutral word "Dosya" takes its place. The byte 0xFE
// can't occur in UTF-8 and is shown as U+FFFD, so a file with such a name is still announced. A
// failure stays silent even when its path is known.
INSTANTIATE_TEST_SUITE_P(
    Notifications, DownloadFinish,
    ::testing::Values(FinishCase{"Completed", true, "/indirilenler/rapor.pdf",
                                 "rapor.pdf İndirilenler klasörüne kaydedildi."},
                      FinishCase{"NumberedName", true, "/indirilenler/rapor (1).pdf",
                                 "rapor (1).pdf İndirilenler klasörüne kaydedildi."},
                      FinishCase{"NoPath", true, std::nullopt, "Dosya İndirilenler klasörüne kaydedildi."},
                      FinishCase{"PathWithoutFileName", true, "/indirilenler/",
                                 "Dosya İndirilenler klasörüne kaydedildi."},
                      FinishCase{"IllFormedName", true, "/i/a\xfe.bin",
                                 "a\xEF\xBF\xBD.bin İndirilenler klasörüne kaydedildi."},
                      FinishCase{"Failed", false, "/indirilenler/rapor.pdf", std::nullopt},
                      FinishCase{"FailedWithoutPath", false, std::nullopt, std::nullopt}),
    [](const auto& row) { return std::string(row.param.test_name); });

}  // namespace
