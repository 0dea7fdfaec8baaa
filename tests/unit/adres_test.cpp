// URL parser against the URL Standard's own conformance data, plus the parser's own edges.
#include "platform/adres.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using morvellan::platform::Adres;
using morvellan::platform::adres_coz;
using nlohmann::json;

namespace {

constexpr const char* kVeriKlasoru = MORVELLAN_TESTDATA_DIR "/wpt-url/";

// One row of a data file; the rows share the parsed file, so handing them around copies little.
struct Vaka {
  std::string ad;
  std::shared_ptr<const json> belge;
  std::size_t sira = 0;

  const json& veri() const {
    static const json bos;
    return belge ? (*belge)[sira] : bos;
  }
};

// A test name from the row's index and the letters and digits of its input.
std::string vaka_adi(std::size_t sira, const std::string& girdi) {
  std::string ad = "n" + std::to_string(sira);
  std::size_t eklenen = 0;
  bool alt_cizgi = true;
  for (char c : girdi) {
    if (eklenen >= 40) break;
    const bool harf_rakam = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (harf_rakam) {
      if (alt_cizgi) ad.push_back('_');
      ad.push_back(c);
      alt_cizgi = false;
      ++eklenen;
    } else {
      alt_cizgi = true;
    }
  }
  return ad;
}

// The data is written for JavaScript strings and has lone surrogates, which a URL parser receives
// as U+FFFD (a USVString); the JSON reader refuses them, so they become U+FFFD here first.
std::string yalniz_vekilleri_degistir(const std::string& metin) {
  auto vekil = [&](std::size_t i, char ilk, char son) {
    return i + 6 <= metin.size() && metin[i] == '\\' && metin[i + 1] == 'u' &&
           (metin[i + 2] | 0x20) == 'd' && (metin[i + 3] | 0x20) >= ilk && (metin[i + 3] | 0x20) <= son;
  };
  std::string cikti;
  cikti.reserve(metin.size());
  for (std::size_t i = 0; i < metin.size();) {
    if (metin[i] != '\\') {
      cikti.push_back(metin[i++]);
      continue;
    }
    if (vekil(i, '8', 'b') && vekil(i + 6, 'c', 'f')) {
      cikti.append(metin, i, 12);
      i += 12;
    } else if (vekil(i, '8', 'f')) {
      cikti += "\\ufffd";
      i += 6;
    } else {
      cikti.append(metin, i, 2);
      i += 2;
    }
  }
  return cikti;
}

// Every object row of a data file; string rows are comments. A missing or broken file gives one
// row that fails, so the suite can't pass empty.
std::vector<Vaka> satirlari_oku(const char* dosya) {
  std::vector<Vaka> vakalar;
  std::ifstream akis(std::string(kVeriKlasoru) + dosya);
  const std::string metin{std::istreambuf_iterator<char>(akis), std::istreambuf_iterator<char>()};
  auto belge = std::make_shared<const json>(json::parse(yalniz_vekilleri_degistir(metin), nullptr, false));
  if (!belge->is_array()) {
    vakalar.push_back({std::string("unreadable_") + dosya, nullptr});
    for (char& c : vakalar.back().ad) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return vakalar;
  }
  for (std::size_t i = 0; i < belge->size(); ++i) {
    const json& satir = (*belge)[i];
    if (satir.is_object()) vakalar.push_back({vaka_adi(i, satir.value("input", "")), belge, i});
  }
  return vakalar;
}

void PrintTo(const Vaka& vaka, std::ostream* akis) { *akis << vaka.veri().dump(); }

std::string ad_ver(const testing::TestParamInfo<Vaka>& bilgi) { return bilgi.param.ad; }

class UrlTestData : public testing::TestWithParam<Vaka> {};

TEST_P(UrlTestData, ParsesAsTheStandardSays) {
  const json& v = GetParam().veri();
  ASSERT_TRUE(v.is_object()) << "urltestdata.json missing or unreadable in " << kVeriKlasoru;
  const std::string girdi = v.at("input").get<std::string>();
  SCOPED_TRACE("input: " + girdi);

  std::optional<Adres> taban;
  if (v.contains("base") && !v.at("base").is_null()) {
    taban = adres_coz(v.at("base").get<std::string>());
    ASSERT_TRUE(taban) << "base did not parse: " << v.at("base");
  }
  const auto adres = adres_coz(girdi, taban ? &*taban : nullptr);

  if (v.value("failure", false)) {
    EXPECT_FALSE(adres) << "parsed as " << adres->href();
    return;
  }
  ASSERT_TRUE(adres);
  EXPECT_EQ(adres->href(), v.at("href").get<std::string>());
  if (v.contains("origin")) {
    EXPECT_EQ(adres->origin(), v.at("origin").get<std::string>());
  }
  EXPECT_EQ(adres->protocol(), v.at("protocol").get<std::string>());
  EXPECT_EQ(adres->username(), v.at("username").get<std::string>());
  EXPECT_EQ(adres->password(), v.at("password").get<std::string>());
  EXPECT_EQ(adres->host(), v.at("host").get<std::string>());
  EXPECT_EQ(adres->hostname(), v.at("hostname").get<std::string>());
  EXPECT_EQ(adres->port(), v.at("port").get<std::string>());
  EXPECT_EQ(adres->pathname(), v.at("pathname").get<std::string>());
  EXPECT_EQ(adres->search(), v.at("search").get<std::string>());
  EXPECT_EQ(adres->hash(), v.at("hash").get<std::string>());

  // The serialisation reads back as itself.
  const auto yeniden = adres_coz(adres->href());
  ASSERT_TRUE(yeniden);
  EXPECT_EQ(yeniden->href(), adres->href());
}

INSTANTIATE_TEST_SUITE_P(UrlTestData, UrlTestData, testing::ValuesIn(satirlari_oku("urltestdata.json")), ad_ver);

// Code points that ICU's Unicode version does not know yet (assigned since Unicode 15.0 for ICU 72).
bool icu_tanimadigi_kod_noktasi_var(const std::string& metin) {
  for (std::size_t i = 0; i < metin.size();) {
    UChar32 kod;
    U8_NEXT(metin.data(), i, metin.size(), kod);
    if (kod >= 0 && !u_isdefined(kod)) return true;
  }
  return false;
}

class AlanAdi : public testing::TestWithParam<Vaka> {};

// As the data's own harness does: the domain as the host of an https URL.
TEST_P(AlanAdi, HostIsTheDomainToAscii) {
  const json& v = GetParam().veri();
  ASSERT_TRUE(v.is_object()) << "data file missing or unreadable in " << kVeriKlasoru;
  const std::string girdi = v.at("input").get<std::string>();
  SCOPED_TRACE("input: " + girdi);

  const auto adres = adres_coz("https://" + girdi + "/x");
  if (v.at("output").is_null()) {
    EXPECT_FALSE(adres) << "parsed as " << adres->href();
    return;
  }
  if (icu_tanimadigi_kod_noktasi_var(girdi)) {
    // Known limit: UTS #46 comes from the system's ICU, which refuses characters newer than its
    // Unicode version. Such a domain fails instead of being converted.
    EXPECT_FALSE(adres) << "parsed as " << adres->href();
    return;
  }
  const std::string beklenen = v.at("output").get<std::string>();
  ASSERT_TRUE(adres);
  EXPECT_EQ(adres->host(), beklenen);
  EXPECT_EQ(adres->hostname(), beklenen);
  EXPECT_EQ(adres->pathname(), "/x");
  EXPECT_EQ(adres->href(), "https://" + beklenen + "/x");
}

INSTANTIATE_TEST_SUITE_P(ToAscii, AlanAdi, testing::ValuesIn(satirlari_oku("toascii.json")), ad_ver);

// UTS #46's own cases as the URL Standard's host parser uses them. The empty input is left out:
// "https:///x" has the host "x", so it can't stand for an empty domain.
std::vector<Vaka> idna_satirlari() {
  auto satirlar = satirlari_oku("IdnaTestV2.json");
  std::erase_if(satirlar, [](const Vaka& v) { return v.veri().is_object() && v.veri().value("input", "x").empty(); });
  return satirlar;
}

INSTANTIATE_TEST_SUITE_P(IdnaTestV2, AlanAdi, testing::ValuesIn(idna_satirlari()), ad_ver);

// Inputs that are not valid UTF-8 are read as the Encoding Standard's decoder reads them: each
// maximal ill-formed subpart is one U+FFFD (%EF%BF%BD once percent-encoded).
struct BozukUtf8 {
  const char* ad;
  std::string girdi;
  const char* href;  // nullptr: failure
};

class BozukUtf8Girdi : public testing::TestWithParam<BozukUtf8> {};

TEST_P(BozukUtf8Girdi, IllFormedBytesBecomeReplacementCharacters) {
  const auto adres = adres_coz(GetParam().girdi);
  if (GetParam().href == nullptr) {
    EXPECT_FALSE(adres) << "parsed as " << adres->href();
    return;
  }
  ASSERT_TRUE(adres);
  EXPECT_EQ(adres->href(), GetParam().href);
}

INSTANTIATE_TEST_SUITE_P(
    Adres, BozukUtf8Girdi,
    testing::Values(
        BozukUtf8{"lone_continuation_in_path", "https://h/a\x80" "b", "https://h/a%EF%BF%BDb"},
        BozukUtf8{"truncated_sequence_at_end", "https://h/?q=\xE2\x82", "https://h/?q=%EF%BF%BD"},
        BozukUtf8{"lead_then_ascii", "https://h/#\xC3" "a", "https://h/#%EF%BF%BDa"},
        // E0 needs A0..BF next: E0 is one subpart, 80 another.
        BozukUtf8{"overlong_is_two_subparts", "https://h/\xE0\x80", "https://h/%EF%BF%BD%EF%BF%BD"},
        BozukUtf8{"surrogate_is_three_subparts", "sc:\xED\xA0\x80", "sc:%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
        BozukUtf8{"tab_does_not_join_a_sequence", "https://h/\xC3\t\xA9", "https://h/%EF%BF%BD%EF%BF%BD"},
        BozukUtf8{"in_userinfo", "https://\xFF@h/", "https://%EF%BF%BD@h/"},
        BozukUtf8{"in_opaque_host", "sc://\xFF/", "sc://%EF%BF%BD/"},
        // U+FFFD is not allowed in a domain.
        BozukUtf8{"in_domain", "https://a\xFF" "b/", nullptr},
        BozukUtf8{"percent_encoded_in_domain", "https://a%FFb/", nullptr}),
    [](const testing::TestParamInfo<BozukUtf8>& b) { return std::string(b.param.ad); });

TEST(Adres, ParsedAddressServesAsBaseAfterCopyAndMove) {
  auto taban = adres_coz("https://u:p@h.example:8443/a/b?q#f");
  ASSERT_TRUE(taban);
  Adres kopya = *taban;
  Adres tasinan = std::move(*taban);
  for (const Adres* t : {&kopya, &tasinan}) {
    const auto a = adres_coz("../c?r", t);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->href(), "https://u:p@h.example:8443/c?r");
    EXPECT_EQ(a->username(), "u");
    EXPECT_EQ(a->password(), "p");
    EXPECT_EQ(a->host(), "h.example:8443");
    EXPECT_EQ(a->port_number(), 8443);
    EXPECT_EQ(a->pathname(), "/c");
    EXPECT_EQ(a->search(), "?r");
    EXPECT_EQ(a->hash(), "");
    EXPECT_FALSE(a->has_fragment());
  }
}

TEST(Adres, EmptyQueryAndFragmentAreKeptButNotShown) {
  const auto a = adres_coz("https://h/p?#");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->href(), "https://h/p?#");
  EXPECT_TRUE(a->has_query());
  EXPECT_TRUE(a->has_fragment());
  EXPECT_EQ(a->search(), "");
  EXPECT_EQ(a->hash(), "");
  EXPECT_EQ(a->pathname(), "/p");

  // A base's empty query is carried over by a fragment-only reference.
  const auto b = adres_coz("#x", &*a);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->href(), "https://h/p?#x");
}

TEST(Adres, DefaultPortIsDroppedAndOthersAreNormalised) {
  const struct {
    const char* girdi;
    const char* host;
    std::optional<std::uint16_t> port;
  } satirlar[] = {
      {"https://h:443/", "h", std::nullopt},
      {"https://h:0443/", "h", std::nullopt},
      {"http://h:0080/", "h", std::nullopt},
      {"https://h:080/", "h:80", 80},
      {"ws://h:443/", "h:443", 443},
      {"sc://h:0/", "h:0", 0},
      {"https://h:65535/", "h:65535", 65535},
  };
  for (const auto& s : satirlar) {
    const auto a = adres_coz(s.girdi);
    ASSERT_TRUE(a) << s.girdi;
    EXPECT_EQ(a->host(), s.host) << s.girdi;
    EXPECT_EQ(a->port_number(), s.port) << s.girdi;
  }
  EXPECT_FALSE(adres_coz("https://h:65536/"));
  EXPECT_FALSE(adres_coz("https://h:99999999999999999999999/"));
}

TEST(Adres, HostlessPathStartingWithTwoSlashesKeepsItsDotPrefix) {
  const auto a = adres_coz("web+demo:/.//not-a-host/");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->href(), "web+demo:/.//not-a-host/");
  EXPECT_EQ(a->pathname(), "//not-a-host/");
  EXPECT_FALSE(a->has_host());
  // Used as a base, the path is taken without the prefix and the prefix comes back.
  const auto b = adres_coz("x?y", &*a);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->href(), "web+demo:/.//not-a-host/x?y");
  EXPECT_EQ(b->pathname(), "//not-a-host/x");
}

TEST(Adres, OriginOfBlobFollowsOnlyHttpAndHttps) {
  EXPECT_EQ(adres_coz("blob:https://h.example:8443/uuid")->origin(), "https://h.example:8443");
  EXPECT_EQ(adres_coz("blob:http://h.example/uuid")->origin(), "http://h.example");
  EXPECT_EQ(adres_coz("blob:ftp://h.example/uuid")->origin(), "null");
  EXPECT_EQ(adres_coz("blob:file:///x")->origin(), "null");
  EXPECT_EQ(adres_coz("blob:blob:https://h.example/x")->origin(), "null");
  EXPECT_EQ(adres_coz("blob:garbage")->origin(), "null");
  EXPECT_EQ(adres_coz("https://user:pw@h.example:8443/p")->origin(), "https://h.example:8443");
}

}  // namespace
