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

enum class Kind { file, dir_path, readable_link, dangling_link };
struct Entry {
  std::string name;
  Kind kind = Kind::file;
};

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
        write_file(dir_path / ".hedef", "hedef");
        fs::create_symlink(dir_path / ".hedef", path);
        break;
      case Kind::dangling_link:
        fs::create_symlink(dir_path / "yok" / "hicbir-yer", path);
        break;
    }
  }
}

std::vector<Entry> all_taken(const std::string& body, const std::string& ext) {
  std::vector<Entry> g{{body + ext}};
  for (int n = 1; n <= 999; ++n) g.push_back({body + " (" + std::to_string(n) + ")" + ext});
  return g;
}

struct NameCase {
  const char* test_name;
  std::vector<Entry> existing;
  std::string suggested_name;  // the file name of the proposed destination, as bytes
  std::string url;
  std::string expected;
};

std::ostream& operator<<(std::ostream& os, const NameCase& d) { return os << d.test_name; }

const std::string kPanel = "https://panel.localhost/indir/";

class DownloadNameTable : public ::testing::TestWithParam<NameCase> {};

TEST_P(DownloadNameTable, ChoosesTheFirstFreeNameDirectlyInTheFolder) {
  const auto& d = GetParam();
  TempDir k;
  populate(k.path, d.existing);
  std::vector<std::string> notifications;
  DownloadHandler handler(DownloadEnv{
      .downloads_dir = [&] { return std::optional(k.path.string()); },
      .taken = platform::path_is_taken,
      .unique_suffix = [] { return std::string("20250102-030405-0a0b0c0d"); },
      .notify = [&](const std::string& b, const std::string& g) { notifications.push_back(b + g); },
  });
  std::string proposed = d.suggested_name.empty() ? "" : "/var/empty/oneri/" + d.suggested_name;
  auto target = handler.requested(DownloadRequest{d.url, proposed});
  ASSERT_TRUE(target);
  EXPECT_EQ(*target, (k.path / d.expected).string());
  EXPECT_EQ(fs::path(*target).parent_path(), k.path);
  struct stat info {};
  EXPECT_NE(lstat(target->c_str(), &info), 0) << "the chosen path must be free";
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
        NameCase{"LeadingDotIsNoExtension", {{".env"}}, ".env", kPanel + "x", ".env (1)"},
        NameCase{"TwoLeadingDots", {{"..env"}}, "..env", kPanel + "x", ". (1).env"},
        NameCase{"TrailingDotKeepsEmptyExtension", {{"rapor."}}, "rapor.", kPanel + "x", "rapor (1)."},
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
        NameCase{"ThreeDots", {{"..."}}, "...", kPanel + "x", ".. (1)."}),
    [](const auto& row) { return std::string(row.param.test_name); });

TEST(DownloadName, SafeNameReplacesOnlySlashBackslashAndColon) {
  EXPECT_EQ(safe_name("a/b\\c:d e?*<>|\"é.txt"), "a_b_c_d e?*<>|\"é.txt");
  EXPECT_EQ(safe_name("::"), "__");
}

TEST(DownloadName, StemAndExtension) {
  struct Row {
    const char* name;
    const char* body;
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
    EXPECT_EQ(p.ext, s.ext) << s.name;
  }
}

TEST(DownloadName, ExistenceIsAskedInOrderOnePathAtATimeAtMostAThousandTimes) {
  std::vector<std::string> asked;
  auto path = find_free_path("/indirilenler", "rapor.pdf", [&](const std::string& y) {
    asked.push_back(y);
    return true;
  });
  EXPECT_FALSE(path);
  ASSERT_EQ(asked.size(), 1000u);
  EXPECT_EQ(asked[0], "/indirilenler/rapor.pdf");
  for (int n = 1; n <= 999; ++n) EXPECT_EQ(asked[n], "/indirilenler/rapor (" + std::to_string(n) + ").pdf");
}

TEST(DownloadName, AFailedMetadataReadCountsAsFree) {
  TempDir k;
  write_file(k.path / "dosya", "x");
  // Real failures to read metadata: a path through a file, and a name longer than any allowed.
  EXPECT_FALSE(platform::path_is_taken((k.path / "dosya" / "rapor.pdf").string()));
  EXPECT_FALSE(platform::path_is_taken((k.path / std::string(300, 'a')).string()));
  EXPECT_TRUE(platform::path_is_taken((k.path / "dosya").string()));

  // The handler takes the query's word for it: a candidate it could not read is chosen.
  write_file(k.path / "rapor.pdf", "eski");
  int asked = 0;
  DownloadHandler handler(DownloadEnv{
      .downloads_dir = [&] { return std::optional(k.path.string()); },
      .taken = [&](const std::string& y) { return ++asked, y != (k.path / "rapor.pdf").string(); },
      .unique_suffix = [] { return std::string("x"); },
      .notify = [](const std::string&, const std::string&) {},
  });
  EXPECT_EQ(handler.requested(DownloadRequest{kPanel + "x", "/o/rapor.pdf"}),
            (k.path / "rapor.pdf").string());
  EXPECT_EQ(asked, 1);
}

TEST(DownloadName, NoDownloadsFolderKeepsTheProposedDestination) {
  int asked = 0;
  DownloadHandler handler(DownloadEnv{
      .downloads_dir = [] { return std::optional<std::string>(); },
      .taken = [&](const std::string&) { return ++asked, false; },
      .unique_suffix = [] { return std::string("x"); },
      .notify = [](const std::string&, const std::string&) {},
  });
  EXPECT_EQ(handler.requested(DownloadRequest{kPanel + "rapor.pdf", "/home/k/rapor.pdf"}), std::nullopt);
  EXPECT_EQ(asked, 0);
}

TEST(DownloadName, UniqueMarkIsTimeAndRandom) {
  static const std::regex kFormat("[0-9]{8}-[0-9]{6}-[0-9a-f]{8}");
  auto a = time_and_random_suffix();
  EXPECT_TRUE(std::regex_match(a, kFormat)) << a;
}

struct FinishCase {
  const char* test_name;
  bool succeeded;
  std::optional<std::string> path;
  std::optional<std::string> body;  // nothing: no notification
};
std::ostream& operator<<(std::ostream& os, const FinishCase& d) { return os << d.test_name; }

class DownloadFinish : public ::testing::TestWithParam<FinishCase> {};

TEST_P(DownloadFinish, AnnouncesOnlyCompletedDownloads) {
  const auto& d = GetParam();
  std::vector<std::pair<std::string, std::string>> notifications;
  DownloadHandler handler(DownloadEnv{
      .downloads_dir = [] { return std::optional<std::string>("/indirilenler"); },
      .taken = [](const std::string&) { return false; },
      .unique_suffix = [] { return std::string("x"); },
      .notify = [&](const std::string& b, const std::string& g) { notifications.emplace_back(b, g); },
  });
  handler.finished(DownloadResult{kPanel + "x", d.path, d.succeeded});
  if (!d.body) {
    EXPECT_TRUE(notifications.empty());
    return;
  }
  ASSERT_EQ(notifications.size(), 1u);
  EXPECT_EQ(notifications[0].first, "İndirme tamamlandı");
  EXPECT_EQ(notifications[0].second, *d.body);
}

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
