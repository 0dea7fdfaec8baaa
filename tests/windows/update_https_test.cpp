// The updater's WinHTTP fetch against the real local HTTPS test panel (tests/panel/server.py),
// started beside this program by tests/windows/with_panel.py with the responses of
// update_panel_responses.json planted: the test certificate is taken for its named hosts only, every
// hop must be https, and the body limit, the deadline and the end of the program stop a transfer.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/ui_thread.hpp"
#include "platform/update/https.hpp"
#include "platform/update/manifest.hpp"
#include "platform/update/version.hpp"
#include "win32/update/redirect.hpp"

namespace morvellan::platform {
namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

class PanelFetch : public testing::Test {
 protected:
  void SetUp() override {
    panel_port_ = environment("MORVELLAN_PANEL_PORT");
    other_port_ = environment("MORVELLAN_OTHER_CERTIFICATE_PORT");
    const std::string certificate_path = environment("MORVELLAN_TEST_CERTIFICATE");
    if (panel_port_.empty() || other_port_.empty() || certificate_path.empty())
      GTEST_FAIL() << "run through tests/windows/with_panel.py";
    std::ifstream file(certificate_path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    certificate_ = text.str();
    ASSERT_NE(certificate_.find("BEGIN CERTIFICATE"), std::string::npos) << certificate_path;
  }

  // Replaces {panel} and {other} with the two servers' ports.
  std::string address(std::string text) const {
    for (auto [key, value] : {std::pair{std::string("{panel}"), panel_port_}, {std::string("{other}"), other_port_}})
      for (auto at = text.find(key); at != std::string::npos; at = text.find(key)) text.replace(at, key.size(), value);
    return text;
  }

  HttpsTrust trust(std::vector<std::string> hosts) const { return {certificate_, std::move(hosts)}; }

  Result<HttpsResponse> get(const std::string& url, const HttpsTrust& trust, std::size_t limit = 64 * 1024,
                            std::chrono::seconds timeout = std::chrono::seconds(30)) const {
    return https_get({.url = address(url), .limit = limit, .timeout = timeout, .on_chunk = {}}, trust);
  }

  std::string panel_port_, other_port_, certificate_;
};

TEST_F(PanelFetch, ManifestOfTheTrustedHostIsReadAsARelease) {
  std::size_t chunks_total = 0;
  auto response = https_get({.url = address("https://localhost:{panel}/guncelleme-var.json"),
                             .limit = max_manifest_size,
                             .timeout = std::chrono::seconds(30),
                             .on_chunk = [&](std::size_t n) { chunks_total += n; }},
                            trust({"localhost"}));
  ASSERT_TRUE(response) << response.error().message;
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(chunks_total, response->body.size());
  auto running = parse_version("3.1.0");
  ASSERT_TRUE(running);
  auto update = parse_manifest(response->body, platform_key(), *running);
  ASSERT_TRUE(update) << update.error().message;
  ASSERT_TRUE(update->has_value());
  EXPECT_EQ((*update)->version, "3.2.0");
  EXPECT_EQ((*update)->url, "https://localhost/morvellan-3.2.0-kurulum.exe");
  EXPECT_EQ((*update)->notes, "Yenilenen poliçeler için hatırlatma");
}

TEST_F(PanelFetch, NoContentIsAnAnswerWithoutBody) {
  auto response = get("https://localhost:{panel}/guncelleme.json", trust({"localhost"}));
  ASSERT_TRUE(response) << response.error().message;
  EXPECT_EQ(response->status, 204);
  EXPECT_EQ(response->body, "");
}

TEST_F(PanelFetch, RelativeRedirectIsFollowedOnTheSameServer) {
  auto response = get("https://localhost:{panel}/yonlendir?hedef=/guncelleme-var.json", trust({"localhost"}));
  ASSERT_TRUE(response) << response.error().message;
  EXPECT_EQ(response->status, 200);
  EXPECT_NE(response->body.find("\"3.2.0\""), std::string::npos);
}

TEST_F(PanelFetch, BodyUpToTheLimitIsTakenAndOneByteMoreIsNot) {
  auto whole = get("https://localhost:{panel}/guncelleme-var.json", trust({"localhost"}));
  ASSERT_TRUE(whole) << whole.error().message;
  const std::size_t size = whole->body.size();
  ASSERT_GT(size, 100u);

  auto exact = get("https://localhost:{panel}/guncelleme-var.json", trust({"localhost"}), size);
  ASSERT_TRUE(exact) << exact.error().message;
  EXPECT_EQ(exact->body, whole->body);

  auto over = get("https://localhost:{panel}/guncelleme-var.json", trust({"localhost"}), size - 1);
  ASSERT_FALSE(over);
  EXPECT_NE(over.error().message.find("izin verilenden büyük"), std::string::npos) << over.error().message;
}

struct Refusal {
  const char* name;
  const char* url;
  std::vector<std::string> trusted_hosts;
  bool test_certificate;  // false: a release build, which has none
  const char* error_part;
};

void PrintTo(const Refusal& row, std::ostream* out) { *out << row.name << " " << row.url; }

class PanelRefusal : public PanelFetch, public testing::WithParamInterface<Refusal> {};

TEST_P(PanelRefusal, IsAnErrorNamingWhy) {
  const Refusal& row = GetParam();
  HttpsTrust given = row.test_certificate ? trust(row.trusted_hosts) : HttpsTrust{};
  auto response = get(row.url, given);
  ASSERT_FALSE(response) << "status " << response->status;
  EXPECT_NE(response.error().message.find(row.error_part), std::string::npos) << response.error().message;
}

INSTANTIATE_TEST_SUITE_P(
    Https, PanelRefusal,
    testing::Values(
        // The test certificate names localhost, but is trusted only for the hosts it is given.
        Refusal{"UntrustedName", "https://localhost:{panel}/guncelleme-var.json", {"panel.localhost"}, true,
                "sertifika"},
        Refusal{"AddressNotNamed", "https://127.0.0.1:{panel}/guncelleme-var.json", {"localhost"}, true,
                "sertifika"},
        Refusal{"ReleaseBuildTrustsOnlyTheSystem", "https://localhost:{panel}/guncelleme-var.json", {}, false,
                "sertifika"},
        // Same names, another key: not the test certificate, though its chain is as unknown.
        Refusal{"AnotherCertificate", "https://localhost:{other}/guncelleme.json", {"localhost"}, true,
                "sertifika"},
        Refusal{"PlainHttp", "http://localhost:{panel}/guncelleme.json", {"localhost"}, true, "yalnızca https"},
        Refusal{"OtherScheme", "ftp://localhost:{panel}/guncelleme.json", {"localhost"}, true, "yalnızca https"},
        Refusal{"RedirectToHttp", "https://localhost:{panel}/yonlendir?hedef=http://localhost:{panel}/guncelleme.json",
                {"localhost"}, true, "yalnızca https"},
        Refusal{"RedirectToAnUntrustedHost",
                "https://localhost:{panel}/yonlendir?hedef=https://127.0.0.1:{panel}/guncelleme-var.json",
                {"localhost"}, true, "sertifika"},
        Refusal{"RedirectLoop", "https://localhost:{panel}/dongu", {"localhost"}, true, "çok fazla yönlendirdi"},
        Refusal{"SpaceInAddress", "https://localhost:{panel}/guncelleme var.json", {"localhost"}, true,
                "adres okunamadı"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(PanelFetch, DeadlineCoversTheWholeExchange) {
  // The server answers after 4 seconds; the exchange may take 1.
  auto response = get("https://localhost:{panel}/yavas", trust({"localhost"}), 1024, std::chrono::seconds(1));
  ASSERT_FALSE(response);
  EXPECT_NE(response.error().message.find("zamanında yanıt vermedi"), std::string::npos)
      << response.error().message;
}

TEST(UrlHost, IsTheLowerCaseHostTheTrustDecisionSees) {
  EXPECT_EQ(url_host("https://Panel.LocalHost:47443/guncelleme.json").value_or("?"), "panel.localhost");
  EXPECT_EQ(url_host("https://localhost/").value_or("?"), "localhost");
  EXPECT_EQ(url_host("https://[::1]:8443/x").value_or("?"), "[::1]");
  EXPECT_EQ(url_host("https://kullanici:parola@localhost/").value_or("?"), "localhost");
  EXPECT_FALSE(url_host("http://localhost/"));
  EXPECT_FALSE(url_host("https://localhost:65536/"));
  EXPECT_FALSE(url_host("https://local%68ost/"));
  EXPECT_FALSE(url_host("https://[::1/"));
  EXPECT_FALSE(url_host("https:///yol"));
  EXPECT_FALSE(url_host("yol"));
}

struct RedirectCase {
  const char* base;
  const char* location;
  const char* expected;  // nullptr: none
};

class RedirectResolution : public testing::TestWithParam<RedirectCase> {};

TEST_P(RedirectResolution, GivesTheWholeNextAddress) {
  const auto& row = GetParam();
  auto resolved = resolve_redirect(row.base, row.location);
  if (!row.expected) {
    EXPECT_FALSE(resolved) << *resolved;
  } else {
    ASSERT_TRUE(resolved);
    EXPECT_EQ(*resolved, row.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Https, RedirectResolution,
    testing::Values(RedirectCase{"https://a.test:1/x/y?q", "http://b.test/z", "http://b.test/z"},
                    RedirectCase{"https://a.test:1/x/y?q", "//b.test/z", "https://b.test/z"},
                    RedirectCase{"https://a.test:1/x/y?q", "/z?w", "https://a.test:1/z?w"},
                    RedirectCase{"https://a.test:1/x/y?q", "z", "https://a.test:1/x/z"},
                    RedirectCase{"https://a.test:1/x/y?q", "../../../z", "https://a.test:1/z"},
                    RedirectCase{"https://a.test:1/x/y?q", "./z/.", "https://a.test:1/x/z/"},
                    RedirectCase{"https://a.test:1/x/y?q", "?r", "https://a.test:1/x/y?r"},
                    RedirectCase{"https://a.test:1/x/y?q#f", "", "https://a.test:1/x/y?q"},
                    RedirectCase{"https://a.test:1", "z", "https://a.test:1/z"},
                    RedirectCase{"https://a.test/x", "z#k", "https://a.test/z#k"},
                    RedirectCase{"yol/x", "z", nullptr}));

// A server that takes connections and never answers: the TLS handshake waits for ever.
class SilentServer {
 public:
  SilentServer() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    if (bind(socket_, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(socket_, 4) == 0 &&
        getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      port_ = ntohs(address.sin_port);
  }
  ~SilentServer() {
    closesocket(socket_);
    WSACleanup();
  }
  int port() const { return port_; }

 private:
  SOCKET socket_ = INVALID_SOCKET;
  int port_ = 0;
};

// A transfer of the updater's on a worker ends once the UI queue closes: the pool it runs on is
// joined at exit, and a server that keeps it waiting must not hold up the end of the process.
TEST(HttpsEnd, TransferStopsOnceTheQueueIsClosed) {
  EXPECT_EXIT(
      {
        SilentServer server;
        if (server.port() == 0) std::_Exit(2);
        const std::string url = "https://localhost:" + std::to_string(server.port()) + "/";
        mark_ui_thread();
        std::atomic<bool> returned = false;
        Result<HttpsResponse> result = error("");
        std::thread transfer([&] {
          // The deadline lies well beyond the wait below: only the closed queue can end it early.
          result = https_get({.url = url, .limit = 1024, .timeout = std::chrono::seconds(40), .on_chunk = {}}, {});
          returned = true;
        });
        // Connected by then, and waiting for the server's first answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const bool was_waiting = !returned;
        close_ui_queue();
        transfer.join();
        const bool stopped = !result && result.error().message == "uygulama kapanıyor";
        std::_Exit(was_waiting && stopped ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace morvellan::platform
