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

#include "gecici_klasor.hpp"
#include "bridge/indirme_adi.hpp"
#include "bridge/indirme_isleyicisi.hpp"
#include "platform/indirme_yeri.hpp"

namespace fs = std::filesystem;
using namespace morvellan;
using platform::IndirmeIstegi;
using platform::IndirmeSonucu;

namespace {

using morvellan::test::dosya_yaz;
using morvellan::test::GeciciKlasor;

// bag_okunur is a symbolic link to an existing file and bag_bos one whose target is missing. Both
// occupy their name in the folder.
enum class Tur { dosya, klasor, bag_okunur, bag_bos };
struct Girdi {
  std::string ad;
  // Regular file is the default, so a table row can write just {"rapor.pdf"}.
  Tur tur = Tur::dosya;
};

void kur(const fs::path& klasor, const std::vector<Girdi>& girdiler) {
  for (const auto& g : girdiler) {
    auto yol = klasor / g.ad;
    switch (g.tur) {
      case Tur::dosya: dosya_yaz(yol, "eski"); break;
      case Tur::klasor: fs::create_directory(yol); break;
      case Tur::bag_okunur:
        // The target sits in the same folder under a hidden name that no candidate in the table
        // uses, so it cannot change the expected result.
        dosya_yaz(klasor / ".hedef", "hedef");
        fs::create_symlink(klasor / ".hedef", yol);
        break;
      // The "yok" folder is not created, so the link dangles: following it finds nothing, yet the
      // directory entry is there.
      case Tur::bag_bos: fs::create_symlink(klasor / "yok" / "hicbir-yer", yol); break;
    }
  }
}

// Fills the bare name and the numbers 1 to 999, which is 1000 entries and every name the search
// tries. The handler then has to fall back on the unique mark.
std::vector<Girdi> hepsi_dolu(const std::string& govde, const std::string& uzanti) {
  std::vector<Girdi> g{{govde + uzanti}};
  for (int n = 1; n <= 999; ++n) g.push_back({govde + " (" + std::to_string(n) + ")" + uzanti});
  return g;
}

// One row: what is in the folder beforehand, what the browser side proposes, and the file name
// expected inside the folder.
struct AdDurumu {
  const char* isim;
  std::vector<Girdi> var_olan;
  std::string onerilen_ad;  // the file name of the proposed destination, as bytes
  std::string adres;
  std::string beklenen;
};

// googletest prints the row's name through this instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const AdDurumu& d) { return os << d.isim; }

const std::string kPanel = "https://panel.localhost/indir/";

class IndirmeAdiTablosu : public ::testing::TestWithParam<AdDurumu> {};

TEST_P(IndirmeAdiTablosu, ChoosesTheFirstFreeNameDirectlyInTheFolder) {
  const auto& d = GetParam();
  GeciciKlasor k;
  kur(k.yol, d.var_olan);
  std::vector<std::string> bildirimler;
  // The folder and the existence query are real, while the unique mark is fixed so that the
  // exhausted case has a predictable name. Notifications are collected to show that choosing a
  // name sends none.
  IndirmeIsleyicisi isleyici(IndirmeOrtami{
      .indirilenler_klasoru = [&] { return std::optional(k.yol.string()); },
      .dolu_mu = platform::yolda_bir_sey_var_mi,
      .benzersiz_ek = [] { return std::string("20250102-030405-0a0b0c0d"); },
      .bildir = [&](const std::string& b, const std::string& g) { bildirimler.push_back(b + g); },
  });
  // A proposal arrives as a full path in some other folder, and only its last part may survive. An
  // empty name must stay an empty proposal, without the prefix, so that the row tests the fall
  // back to the address.
  std::string onerilen = d.onerilen_ad.empty() ? "" : "/var/empty/oneri/" + d.onerilen_ad;
  auto hedef = isleyici.istendi(IndirmeIstegi{d.adres, onerilen});
  ASSERT_TRUE(hedef);
  EXPECT_EQ(*hedef, (k.yol / d.beklenen).string());
  // Catches a name that would lead out of the downloads folder or into a subfolder of it.
  EXPECT_EQ(fs::path(*hedef).parent_path(), k.yol);
  struct stat bilgi {};
  // lstat does not follow links, so a dangling link still counts as taken. With stat the
  // DanglingLinkTakesTheName row could pass on an occupied path.
  EXPECT_NE(lstat(hedef->c_str(), &bilgi), 0) << "the chosen path must be free";
  EXPECT_TRUE(bildirimler.empty());
}

// The number goes before the last dot: "arsiv.tar.gz" becomes "arsiv.tar (1).gz". A single leading
// dot does not start an extension, so ".env" becomes ".env (1)", while "..env" splits into "." and
// "env" and becomes ". (1).env". With no usable proposal, the address's last path segment counts
// only if it has a dot; otherwise the name is "indirme".
INSTANTIATE_TEST_SUITE_P(
    Adlar, IndirmeAdiTablosu,
    ::testing::Values(
        AdDurumu{"Free", {}, "rapor.pdf", kPanel + "x", "rapor.pdf"},
        AdDurumu{"Taken", {{"rapor.pdf"}}, "rapor.pdf", kPanel + "x", "rapor (1).pdf"},
        AdDurumu{"TakenTwice", {{"rapor.pdf"}, {"rapor (1).pdf"}}, "rapor.pdf", kPanel + "x", "rapor (2).pdf"},
        AdDurumu{"GapIsFilled", {{"rapor.pdf"}, {"rapor (2).pdf"}}, "rapor.pdf", kPanel + "x", "rapor (1).pdf"},
        AdDurumu{"LastDotSplits", {{"arsiv.tar.gz"}}, "arsiv.tar.gz", kPanel + "x", "arsiv.tar (1).gz"},
        AdDurumu{"LeadingDotIsNoExtension", {{".env"}}, ".env", kPanel + "x", ".env (1)"},
        AdDurumu{"TwoLeadingDots", {{"..env"}}, "..env", kPanel + "x", ". (1).env"},
        AdDurumu{"TrailingDotKeepsEmptyExtension", {{"rapor."}}, "rapor.", kPanel + "x", "rapor (1)."},
        AdDurumu{"NoDotNoExtension", {{"OKUBENI"}}, "OKUBENI", kPanel + "x", "OKUBENI (1)"},
        AdDurumu{"ColonFromAddress", {}, "", kPanel + "a:b.txt", "a_b.txt"},
        AdDurumu{"BackslashAndColonFromProposal", {}, "a\\b:c.txt", kPanel + "x", "a_b_c.txt"},
        AdDurumu{"SafeNameIsWhatIsNumbered", {{"a_b.txt"}}, "", kPanel + "a:b.txt", "a_b (1).txt"},
        AdDurumu{"SegmentWithoutDot", {}, "", kPanel + "adsiz", "indirme"},
        AdDurumu{"SegmentWithoutDotTaken", {{"indirme"}}, "", kPanel + "adsiz", "indirme (1)"},
        AdDurumu{"EscapesKeptAsWritten", {}, "", kPanel + "rapor%20ekim.pdf", "rapor%20ekim.pdf"},
        AdDurumu{"QueryIsNotThePath", {}, "", kPanel + "dosya?ad=rapor.pdf", "indirme"},
        AdDurumu{"FragmentIsNotThePath", {}, "", kPanel + "dosya#rapor.pdf", "indirme"},
        AdDurumu{"ProposalBeforeAddress", {}, "teklif.pdf", kPanel + "baska.pdf", "teklif.pdf"},
        AdDurumu{"OpaquePathHasNoSegment", {}, "", "data:text/plain,rapor.txt", "indirme"},
        AdDurumu{"UnparsableAddress", {}, "", "not a url.pdf", "indirme"},
        AdDurumu{"IllFormedUtf8Replaced", {}, "rap\xffor.pdf", kPanel + "x", "rap\xEF\xBF\xBDor.pdf"},
        AdDurumu{"FolderTakesTheName", {{"rapor.pdf", Tur::klasor}}, "rapor.pdf", kPanel + "x", "rapor (1).pdf"},
        AdDurumu{"ReadableLinkTakesTheName", {{"rapor.pdf", Tur::bag_okunur}}, "rapor.pdf", kPanel + "x",
                 "rapor (1).pdf"},
        AdDurumu{"DanglingLinkTakesTheName", {{"rapor.pdf", Tur::bag_bos}}, "rapor.pdf", kPanel + "x",
                 "rapor (1).pdf"},
        AdDurumu{"AllNumberedNamesTaken", hepsi_dolu("rapor", ".pdf"), "rapor.pdf", kPanel + "x",
                 "rapor (20250102-030405-0a0b0c0d).pdf"},
        AdDurumu{"DotDotProposalIsNoName", {}, "..", kPanel + "adsiz", "indirme"},
        AdDurumu{"DotProposalIsNoName", {}, ".", kPanel + "adsiz", "indirme"},
        AdDurumu{"EmptyProposalFallsToAddress", {}, "", kPanel + "rapor.pdf", "rapor.pdf"},
        AdDurumu{"DotDotSegmentIsResolved", {}, "", kPanel + "..", "indirme"},
        AdDurumu{"EscapedDotDotSegmentIsResolved", {}, "", kPanel + "%2e%2e", "indirme"},
        AdDurumu{"ThreeDots", {{"..."}}, "...", kPanel + "x", ".. (1)."}),
    [](const auto& bilgi) { return std::string(bilgi.param.isim); });

// Each replaced character becomes one underscore, so "::" gives two. Other punctuation and
// multi-byte letters pass through unchanged.
TEST(IndirmeAdi, SafeNameReplacesOnlySlashBackslashAndColon) {
  EXPECT_EQ(guvenli_ad("a/b\\c:d e?*<>|\"é.txt"), "a_b_c_d e?*<>|\"é.txt");
  EXPECT_EQ(guvenli_ad("::"), "__");
}

// A missing extension and an empty one are different results. "rapor." has an empty one, so its
// dot returns after the number as "rapor (1).", while "indirme" has none and becomes "indirme
// (1)".
TEST(IndirmeAdi, StemAndExtension) {
  struct Satir {
    const char* ad;
    const char* govde;
    std::optional<std::string> uzanti;
  };
  const Satir satirlar[] = {
      {"rapor.pdf", "rapor", "pdf"}, {".env", ".env", std::nullopt}, {"rapor.", "rapor", ""},
      {"arsiv.tar.gz", "arsiv.tar", "gz"}, {"indirme", "indirme", std::nullopt}, {"..env", ".", "env"},
      {"...", "..", ""},
  };
  for (const auto& s : satirlar) {
    auto p = ad_parcalari(s.ad);
    EXPECT_EQ(p.govde, s.govde) << s.ad;
    EXPECT_EQ(p.uzanti, s.uzanti) << s.ad;
  }
}

// The query answers "taken" every time, which drives the search to its limit: the bare name plus
// 999 numbered ones. It must then give up with no path instead of looping on.
TEST(IndirmeAdi, ExistenceIsAskedInOrderOnePathAtATimeAtMostAThousandTimes) {
  std::vector<std::string> sorulan;
  auto yol = bos_yol_bul("/indirilenler", "rapor.pdf", [&](const std::string& y) {
    sorulan.push_back(y);
    return true;
  });
  EXPECT_FALSE(yol);
  ASSERT_EQ(sorulan.size(), 1000u);
  EXPECT_EQ(sorulan[0], "/indirilenler/rapor.pdf");
  // Index 0 is the bare name, so index n lines up with the number n in the candidate.
  for (int n = 1; n <= 999; ++n) EXPECT_EQ(sorulan[n], "/indirilenler/rapor (" + std::to_string(n) + ").pdf");
}

TEST(IndirmeAdi, AFailedMetadataReadCountsAsFree) {
  GeciciKlasor k;
  dosya_yaz(k.yol / "dosya", "x");
  // Real failures to read metadata: a path through a file, and a name longer than any allowed.
  EXPECT_FALSE(platform::yolda_bir_sey_var_mi((k.yol / "dosya" / "rapor.pdf").string()));
  EXPECT_FALSE(platform::yolda_bir_sey_var_mi((k.yol / std::string(300, 'a')).string()));
  // Control case: the same query does see an existing file, so the two answers above come from the
  // failed reads.
  EXPECT_TRUE(platform::yolda_bir_sey_var_mi((k.yol / "dosya").string()));

  // The handler takes the query's word for it: a candidate it could not read is chosen.
  dosya_yaz(k.yol / "rapor.pdf", "eski");
  // The replaced query counts its calls and reports rapor.pdf as free although the file was just
  // created.
  int sorulan = 0;
  IndirmeIsleyicisi isleyici(IndirmeOrtami{
      .indirilenler_klasoru = [&] { return std::optional(k.yol.string()); },
      .dolu_mu = [&](const std::string& y) { return ++sorulan, y != (k.yol / "rapor.pdf").string(); },
      .benzersiz_ek = [] { return std::string("x"); },
      .bildir = [](const std::string&, const std::string&) {},
  });
  EXPECT_EQ(isleyici.istendi(IndirmeIstegi{kPanel + "x", "/o/rapor.pdf"}), (k.yol / "rapor.pdf").string());
  // One question shows that the handler accepts the first free answer without a second look at the
  // disk.
  EXPECT_EQ(sorulan, 1);
}

// An empty result from istendi means the proposed destination is left as it is. The folder is
// needed to build any candidate, so the existence query must not run at all.
TEST(IndirmeAdi, NoDownloadsFolderKeepsTheProposedDestination) {
  int sorulan = 0;
  IndirmeIsleyicisi isleyici(IndirmeOrtami{
      .indirilenler_klasoru = [] { return std::optional<std::string>(); },
      .dolu_mu = [&](const std::string&) { return ++sorulan, false; },
      .benzersiz_ek = [] { return std::string("x"); },
      .bildir = [](const std::string&, const std::string&) {},
  });
  EXPECT_EQ(isleyici.istendi(IndirmeIstegi{kPanel + "rapor.pdf", "/home/k/rapor.pdf"}), std::nullopt);
  EXPECT_EQ(sorulan, 0);
}

TEST(IndirmeAdi, UniqueMarkIsTimeAndRandom) {
  // Eight digits, six digits and eight lowercase hex digits, the same shape as the fixed mark used
  // in the name table. Only the form is checked, since the value changes from call to call.
  static const std::regex kBicim("[0-9]{8}-[0-9]{6}-[0-9a-f]{8}");
  auto a = zaman_ve_rastgele_ek();
  EXPECT_TRUE(std::regex_match(a, kBicim)) << a;
}

// yol may be missing even for a successful download, and govde is the complete expected
// notification text.
struct BitisDurumu {
  const char* isim;
  bool basarili;
  std::optional<std::string> yol;
  std::optional<std::string> govde;  // nothing: no notification
};
std::ostream& operator<<(std::ostream& os, const BitisDurumu& d) { return os << d.isim; }

class IndirmeBitisi : public ::testing::TestWithParam<BitisDurumu> {};

TEST_P(IndirmeBitisi, AnnouncesOnlyCompletedDownloads) {
  const auto& d = GetParam();
  std::vector<std::pair<std::string, std::string>> bildirimler;
  IndirmeIsleyicisi isleyici(IndirmeOrtami{
      .indirilenler_klasoru = [] { return std::optional<std::string>("/indirilenler"); },
      .dolu_mu = [](const std::string&) { return false; },
      .benzersiz_ek = [] { return std::string("x"); },
      .bildir = [&](const std::string& b, const std::string& g) { bildirimler.emplace_back(b, g); },
  });
  // All rows share one address ending in "x", so a body that took its name from the address
  // instead of the saved path would not match.
  isleyici.bitti(IndirmeSonucu{kPanel + "x", d.yol, d.basarili});
  // A failed download must stay silent whether or not it has a path.
  if (!d.govde) {
    EXPECT_TRUE(bildirimler.empty());
    return;
  }
  // Asserted before indexing, and it also rules out a second notification for the same download.
  ASSERT_EQ(bildirimler.size(), 1u);
  EXPECT_EQ(bildirimler[0].first, "İndirme tamamlandı");
  EXPECT_EQ(bildirimler[0].second, *d.govde);
}

// A missing path, or one ending in a slash, has no file name, so the text says "Dosya" instead. A
// byte that is not valid UTF-8 is shown as U+FFFD: "a\xfe.bin" keeps its other letters and its
// extension.
INSTANTIATE_TEST_SUITE_P(
    Bildirimler, IndirmeBitisi,
    ::testing::Values(
        BitisDurumu{"Completed", true, "/indirilenler/rapor.pdf", "rapor.pdf İndirilenler klasörüne kaydedildi."},
        BitisDurumu{"NumberedName", true, "/indirilenler/rapor (1).pdf",
                    "rapor (1).pdf İndirilenler klasörüne kaydedildi."},
        BitisDurumu{"NoPath", true, std::nullopt, "Dosya İndirilenler klasörüne kaydedildi."},
        BitisDurumu{"PathWithoutFileName", true, "/indirilenler/", "Dosya İndirilenler klasörüne kaydedildi."},
        BitisDurumu{"IllFormedName", true, "/i/a\xfe.bin", "a\xEF\xBF\xBD.bin İndirilenler klasörüne kaydedildi."},
        BitisDurumu{"Failed", false, "/indirilenler/rapor.pdf", std::nullopt},
        BitisDurumu{"FailedWithoutPath", false, std::nullopt, std::nullopt}),
    [](const auto& bilgi) { return std::string(bilgi.param.isim); });

}  // namespace
