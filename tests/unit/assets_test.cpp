// Embedded assets: Brotli decoding, the asset table lookup behind the "morvellan" scheme, and the
// pages and icons that the build embeds.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "lib/config.hpp"
#include "lib/embedded_assets.hpp"
#include "platform/desktop/png.hpp"
#include "platform/web/assets.hpp"

namespace morvellan::platform {
namespace {

// This build's configuration, built as start-up builds it.
const morvellan::ProgramConfig& config() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid and
  // later calls build nothing.
  static const morvellan::ProgramConfig program = morvellan::build_config().program;
  return program;
}

// One-shot compression into a buffer sized for the worst case, so the encoder does not run out of
// room even on data that won't shrink. The buffer is then cut to the length really written.
std::vector<std::uint8_t> brotli_compress(std::string_view data, int quality) {
  std::vector<std::uint8_t> output(BrotliEncoderMaxCompressedSize(data.size()) + 16);
  // Goes in as the buffer's capacity and comes back as the number of bytes written.
  std::size_t size = output.size();
  const bool ok =
      BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                            reinterpret_cast<const std::uint8_t*>(data.data()), &size, output.data());
  EXPECT_TRUE(ok);
  output.resize(size);
  return output;
}

std::string random_data(std::size_t size) {
  // The fixed seed gives the same bytes on each run, so a failing row can be repeated.
  std::mt19937 rng(7);
  std::string s(size, '\0');
  for (auto& c : s) c = static_cast<char>(rng() & 0xff);
  return s;
}

// ---- Brotli round trip ------------------------------------------------------------------------

struct RoundTrip {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores and must
  // differ from the other rows' names.
  const char* name;
  std::string data;
  int quality;
};

class BrotliRoundTrip : public testing::TestWithParam<RoundTrip> {};

// Compresses with the reference encoder and decodes with the shell's decoder, so the two sides
// don't share code that could hide a common mistake.
TEST_P(BrotliRoundTrip, DecodedDataEqualsTheOriginal) {
  const auto& line = GetParam();
  const auto compressed = brotli_compress(line.data, line.quality);
  auto decoded = brotli_decode(compressed);
  ASSERT_TRUE(decoded) << decoded.error().message;
  EXPECT_EQ(decoded->size(), line.data.size());
  // Compared as a plain bool: EXPECT_EQ would print both strings on a mismatch, up to 3 MiB each.
  // The size check before it already gives useful numbers.
  EXPECT_TRUE(*decoded == line.data);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BrotliRoundTrip,
    testing::Values(RoundTrip{"empty", "", 11},
                    RoundTrip{"turkish_text", "Morvellan açılıyor… İnternet bağlantısı yok", 11},
                    // Several output buffers from a tiny input: the decoder asks for more room.
                    RoundTrip{"high_ratio", std::string(3 * 1024 * 1024, 'a'), 11},
                    // Incompressible and larger than one output buffer, at the fastest setting.
                    RoundTrip{"random_1mib", random_data(1024 * 1024), 0},
                    RoundTrip{"zero_bytes", std::string(70000, '\0'), 5}),
    [](const auto& row) { return std::string(row.param.name); });

// ---- Brotli input that must be refused --------------------------------------------------------

TEST(BrotliDecode, CorruptOrTruncatedDataIsAnError) {
  // Random bytes hardly shrink, so the stream stays near 50000 bytes and the cut below removes
  // only a small tail.
  const auto intact = brotli_compress(random_data(50000), 5);
  ASSERT_GT(intact.size(), 100u);

  // Without its last 10 bytes the stream ends before its final block is complete, so the decoder
  // runs out of input while it still expects more.
  std::vector<std::uint8_t> missing(intact.begin(), intact.end() - 10);
  std::vector<std::uint8_t> with_extra = intact;
  // The stream before this byte is complete and valid, so this row checks that leftover input is
  // refused and not silently ignored.
  with_extra.push_back(0x00);
  // Brotli carries no checksum, so only a malformed stream is detectable: this header asks for
  // the large-window format, which plain RFC 7932 streams never use.
  std::vector<std::uint8_t> corrupted = intact;
  corrupted[0] = 0x11;
  const std::vector<std::uint8_t> garbage{'<', 'h', 't', 'm', 'l', '>'};

  // The spans only view the vectors above, which must therefore outlive this table. The
  // empty_input row has no bytes at all, unlike the round trip's empty text, whose compressed form
  // is still a stream of at least one byte.
  struct {
    const char* name;
    std::span<const std::uint8_t> data;
  } rows[] = {
      {"truncated", missing},  {"extra_byte", with_extra}, {"corrupted", corrupted},
      {"plain_text", garbage}, {"empty_input", {}},
  };
  for (const auto& s : rows) {
    auto result = brotli_decode(s.data);
    EXPECT_FALSE(result) << s.name;
    // EXPECT_FALSE does not stop the test, so the error is read only when there is one.
    if (!result) {
      EXPECT_FALSE(result.error().message.empty()) << s.name;
    }
  }
}

TEST(BrotliDecode, RejectsOutputOverTheLimit) {
  // A run of one character compresses to a tiny stream, so only a limit on the decoded size can
  // refuse it. The limit is inclusive: 99999 fails for 100000 bytes of output, 100000 passes.
  const auto compressed = brotli_compress(std::string(100000, 'x'), 11);
  EXPECT_FALSE(brotli_decode(compressed, 99999));
  auto at_limit = brotli_decode(compressed, 100000);
  ASSERT_TRUE(at_limit) << at_limit.error().message;
  EXPECT_EQ(at_limit->size(), 100000u);
}

// ---- Asset table lookup -----------------------------------------------------------------------

constexpr std::string_view host = "uygulama.invalid";
// The two contents only fill the table; the lookup tests compare paths and never decode them.
constexpr std::uint8_t page_bytes[] = {1};
constexpr std::uint8_t style_bytes[] = {2};
// The paths start with a slash, as the path part of a URL does. Only these two addresses can be
// found under the test host.
constexpr Asset table[] = {
    {"/index.html", "text/html; charset=utf-8", page_bytes},
    {"/a/stil.css", "text/css; charset=utf-8", style_bytes},
};

struct Request {
  const char* name;
  const char* url;
  const char* expected;  // path of the asset served, or null for not found
};

class FindAsset : public testing::TestWithParam<Request> {};

// The lookup returns a pointer to the matching table entry, or null. Each row gives one URL and
// the path expected to answer it.
TEST_P(FindAsset, ServesOnlyTheAssetAtItsOwnAddress) {
  const auto& line = GetParam();
  const Asset* found = find_asset(table, host, line.url);
  if (!line.expected) {
    // The message is evaluated only when the check fails, and then found is not null, so reading
    // its path is fine.
    EXPECT_EQ(found, nullptr) << "served " << found->path;
  } else {
    // Must be an ASSERT: the next line dereferences found.
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->path, line.expected);
  }
}

// The query and the fragment are dropped and the scheme ignores case, but the path must match
// exactly. Nothing is normalised: /%69ndex.html and /a/../index.html would both come to
// /index.html in a URL parser, yet both are not found. The host must also be exact, with no user
// name, port, subdomain or suffix.
INSTANTIATE_TEST_SUITE_P(
    Rows, FindAsset,
    testing::Values(Request{"page", "morvellan://uygulama.invalid/index.html", "/index.html"},
                    Request{"subfolder", "morvellan://uygulama.invalid/a/stil.css", "/a/stil.css"},
                    Request{"query_ignored", "morvellan://uygulama.invalid/index.html?x=1", "/index.html"},
                    Request{"fragment_ignored", "morvellan://uygulama.invalid/index.html#b", "/index.html"},
                    Request{"scheme_in_capitals", "MORVELLAN://uygulama.invalid/index.html", "/index.html"},
                    Request{"root", "morvellan://uygulama.invalid/", nullptr},
                    Request{"without_path", "morvellan://uygulama.invalid", nullptr},
                    Request{"unknown_path", "morvellan://uygulama.invalid/yok.html", nullptr},
                    Request{"path_in_capitals", "morvellan://uygulama.invalid/INDEX.HTML", nullptr},
                    Request{"trailing_slash", "morvellan://uygulama.invalid/index.html/", nullptr},
                    Request{"percent_encoded_path", "morvellan://uygulama.invalid/%69ndex.html", nullptr},
                    Request{"parent_folder", "morvellan://uygulama.invalid/a/../index.html", nullptr},
                    Request{"disk_path", "morvellan://uygulama.invalid/etc/passwd", nullptr},
                    Request{"other_host", "morvellan://baska.invalid/index.html", nullptr},
                    Request{"host_extended", "morvellan://uygulama.invalid.example/index.html", nullptr},
                    Request{"subdomain", "morvellan://x.uygulama.invalid/index.html", nullptr},
                    Request{"without_host", "morvellan:///index.html", nullptr},
                    Request{"without_slashes", "morvellan:uygulama.invalid/index.html", nullptr},
                    Request{"query_in_host", "morvellan://uygulama.invalid?/index.html", nullptr},
                    Request{"user_name", "morvellan://ad@uygulama.invalid/index.html", nullptr},
                    Request{"port", "morvellan://uygulama.invalid:8443/index.html", nullptr},
                    Request{"https", "https://uygulama.invalid/index.html", nullptr},
                    Request{"file", "file:///index.html", nullptr}, Request{"empty", "", nullptr},
                    Request{"garbage", "::::", nullptr}),
    [](const auto& row) { return std::string(row.param.name); });

// A page path may be given with or without its leading slash; both give the same URL, with a
// single slash after the host.
TEST(LocalPageUrl, TurnsAnEmbeddedPagePathIntoASchemeUrl) {
  EXPECT_EQ(local_page_url(host, "index.html"), "morvellan://uygulama.invalid/index.html");
  EXPECT_EQ(local_page_url(host, "/index.html"), "morvellan://uygulama.invalid/index.html");
  // What the window loads is what the scheme answers.
  const Asset* v = find_asset(table, host, local_page_url(host, "index.html"));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->path, "/index.html");
}

// Only the scheme is judged, without regard to case. The morvellanx row shows that a scheme merely
// starting with the same letters doesn't count, and the https row that the asset host alone is not
// enough.
TEST(IsLocalAssetUrl, RecognisesOnlyTheAssetScheme) {
  EXPECT_TRUE(is_local_asset_url("morvellan://uygulama.invalid/index.html"));
  EXPECT_TRUE(is_local_asset_url("MORVELLAN://uygulama.invalid/index.html"));
  EXPECT_FALSE(is_local_asset_url("https://panel.morvellan.com.tr/"));
  EXPECT_FALSE(is_local_asset_url("https://uygulama.invalid/index.html"));
  EXPECT_FALSE(is_local_asset_url("morvellanx://uygulama.invalid/index.html"));
  EXPECT_FALSE(is_local_asset_url("index.html"));
  EXPECT_FALSE(is_local_asset_url(""));
}

// ---- What the build embedded ------------------------------------------------------------------

std::string read_file(const std::string& path) {
  // Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
  // string, not an error, so the caller has to check for that.
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(EmbeddedPages, StartPageEqualsItsConfiguredCopy) {
  const auto pages = morvellan::embedded_pages();
  // Looked up through the configured host and local_page_url, so the table, the host setting and
  // the URL builder are checked together.
  const Asset* page = find_asset(pages, config().hosts.local_asset_host,
                                 local_page_url(config().hosts.local_asset_host, "index.html"));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->mime_type, "text/html; charset=utf-8");
  auto html = brotli_decode(page->brotli);
  ASSERT_TRUE(html) << html.error().message;
  const std::string expected = read_file(std::string(MORVELLAN_PAGE_DIR) + "/index.html");
  // A missing file reads as empty; this stops the test here with a clear cause before the contents
  // are compared.
  ASSERT_FALSE(expected.empty());
  EXPECT_TRUE(*html == expected);
}

TEST(EmbeddedPages, PageGoesToThePanelOriginAndLoadsNothingElse) {
  // Takes the table's first entry without a lookup, so the start page has to stay first.
  auto html = brotli_decode(morvellan::embedded_pages().front().brotli);
  ASSERT_TRUE(html);
  // The target is the root of the panel origin of this build's record.
  EXPECT_NE(html->find("\"" + config().panel_origin + "/\""), std::string::npos);
  EXPECT_EQ(html->find("@MORVELLAN_"), std::string::npos) << "placeholder left in the page";
  EXPECT_NE(html->find("<h1>Morvellan açılıyor…</h1>"), std::string::npos);
  // The mark is drawn inline from icons/mark.svg.
  EXPECT_NE(html->find("stroke-width=\"3.6\""), std::string::npos);
  // It connects ahead to the panel origin it goes to, and to nothing else.
  const std::string preconnect = "<link rel=\"preconnect\" href=\"" + config().panel_origin + "\">";
  // The match is on the exact text of the tag, so a change in its attribute order or quoting in
  // the page fails the next check.
  const auto at = html->find(preconnect);
  ASSERT_NE(at, std::string::npos);
  std::string rest = *html;
  // The tag has an href of its own, which the scan below would report. Only this one occurrence is
  // removed, so a second link, even an identical one, still fails.
  rest.erase(at, preconnect.size());
  // Nothing else outside the document: no src/href attributes, no imports, no url() but the
  // inline gradient reference.
  for (const char* pattern : {R"(\bsrc\s*=)", R"(\bhref\s*=)", R"(@import)", R"(url\(\s*[^#\s])"}) {
    // The url pattern accepts url(#g) because the first character after the bracket is #, and
    // matches url(x.png). The word boundary in the href pattern also catches xlink:href, since a
    // colon is not a word character.
    EXPECT_FALSE(std::regex_search(rest, std::regex(pattern, std::regex::icase))) << pattern;
  }
}

TEST(EmbeddedIcons, ProductMarkDecodesInThreeSizes) {
  const auto icons = morvellan::embedded_icons();
  // Also keeps i within sizes in the loop below, which runs over the icons.
  ASSERT_EQ(icons.size(), 3u);
  // The icons must be embedded in this order, smallest first, since each is compared by its index.
  const int sizes[] = {32, 128, 256};
  for (std::size_t i = 0; i < icons.size(); ++i) {
    auto image = decode_png(icons[i]);
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(image->width, sizes[i]);
    EXPECT_EQ(image->height, sizes[i]);
    // Transparent corners: the mark is drawn with an alpha channel, not on a square.
    ASSERT_EQ(image->rgba.size(), static_cast<std::size_t>(sizes[i]) * sizes[i] * 4);
    // Byte 3 is the alpha of the top left pixel, as pixels are four bytes in RGBA order. At 32 by
    // 32 the buffer checked above is 4096 bytes.
    EXPECT_EQ(image->rgba[3], 0);
  }
}

TEST(PngDecode, NonPngDataIsAnError) {
  // Begins with the first four bytes of the PNG signature but not the rest, so a decoder that
  // looked only at those would get past the start.
  const std::uint8_t garbage[] = {0x89, 'P', 'N', 'G', 0, 1, 2, 3};
  EXPECT_FALSE(decode_png(garbage));
  EXPECT_FALSE(decode_png({}));
  // A real icon that decodes whole in the test above, so the failures below come from the cut
  // alone.
  const auto icon = morvellan::embedded_icons().front();
  EXPECT_FALSE(decode_png(icon.first(icon.size() / 2)));
  // A PNG ends with the checksum of its IEND chunk, after all pixel data. Losing one byte there
  // leaves the picture complete, and the file must still be refused.
  EXPECT_FALSE(decode_png(icon.first(icon.size() - 1)));
}

}  // namespace
}  // namespace morvellan::platform
