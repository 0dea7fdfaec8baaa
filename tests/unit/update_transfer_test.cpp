// The GTK updater's transfer: which proxy curl is told for the desktop's answer, and what the
// user reads when a transfer fails.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "gtk/update/desktop_proxy.hpp"
#include "gtk/update/transfer_failure.hpp"

namespace {

using morvellan::platform::curl_proxy_for;
using morvellan::platform::first_usable_proxy;
using morvellan::platform::transfer_failure_text;
using morvellan::platform::TransferFailure;

struct ProxyRow {
  const char* name;
  const char* gio;
  std::optional<std::string> curl;
};

void PrintTo(const ProxyRow& row, std::ostream* os) { *os << row.name; }

class ProxyKinds : public testing::TestWithParam<ProxyRow> {};

TEST_P(ProxyKinds, BecomeWhatCurlIsTold) { EXPECT_EQ(curl_proxy_for(GetParam().gio), GetParam().curl); }

INSTANTIATE_TEST_SUITE_P(
    Table, ProxyKinds,
    testing::Values(ProxyRow{"Direct", "direct://", ""},
                    ProxyRow{"Http", "http://proxy.ofis:3128", "http://proxy.ofis:3128"},
                    ProxyRow{"HttpWithCredentials", "http://ali:gizli@proxy.ofis:3128",
                             "http://ali:gizli@proxy.ofis:3128"},
                    ProxyRow{"HttpUpperCaseScheme", "HTTP://proxy.ofis:3128", "http://proxy.ofis:3128"},
                    ProxyRow{"Https", "https://proxy.ofis:443", "https://proxy.ofis:443"},
                    // The proxy resolves names, as GIO lets it.
                    ProxyRow{"Socks", "socks://127.0.0.1:1080", "socks5h://127.0.0.1:1080"},
                    ProxyRow{"Socks5", "socks5://127.0.0.1:1080", "socks5h://127.0.0.1:1080"},
                    ProxyRow{"Socks4a", "socks4a://127.0.0.1:1080", "socks4a://127.0.0.1:1080"},
                    ProxyRow{"Socks4", "socks4://127.0.0.1:1080", "socks4://127.0.0.1:1080"},
                    ProxyRow{"UnknownKind", "ftp://proxy.ofis:21", std::nullopt},
                    ProxyRow{"NoHost", "http://", std::nullopt},
                    ProxyRow{"NotAnAddress", "proxy.ofis:3128", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ProxyChoice, TheFirstUsableAnswerInTheResolversOrderIsTaken) {
  EXPECT_EQ(first_usable_proxy({"ftp://a:21", "http://b:3128", "direct://"}), "http://b:3128");
  EXPECT_EQ(first_usable_proxy({"direct://", "http://b:3128"}), "");
  auto none = first_usable_proxy({"ftp://a:21"});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message, "masaüstünün vekil sunucu ayarı kullanılamıyor (ftp)");
  EXPECT_FALSE(first_usable_proxy({}));
}

struct FailureRow {
  const char* name;
  TransferFailure failure;
  std::string text;
};

void PrintTo(const FailureRow& row, std::ostream* os) { *os << row.name; }

class FailureTexts : public testing::TestWithParam<FailureRow> {};

TEST_P(FailureTexts, AreTurkishAndNameWhoFailed) {
  EXPECT_EQ(transfer_failure_text(GetParam().failure), GetParam().text);
}

const std::string server = "guncelleme.ornek.com.tr:443";
const std::string proxy = "10.0.0.1:3128";

INSTANTIATE_TEST_SUITE_P(
    Table, FailureTexts,
    testing::Values(
        FailureRow{"Refused",
                   {CURLE_COULDNT_CONNECT, 0, server, ""},
                   "güncelleme sunucusuna bağlanılamadı: sunucu (" + server + ") bağlantıyı kabul etmedi"},
        FailureRow{"ProxyUnreachable",
                   {CURLE_COULDNT_CONNECT, 0, server, proxy},
                   "güncelleme sunucusuna bağlanılamadı: vekil sunucuya (" + proxy + ") bağlanılamadı"},
        FailureRow{"ProxyRefusesTheTunnel",
                   {CURLE_COULDNT_CONNECT, 403, server, proxy},
                   "güncelleme sunucusuna bağlanılamadı: vekil sunucu (" + proxy +
                       ") bağlantıyı reddetti (HTTP 403)"},
        // The answer counts whatever code curl gave the failure.
        FailureRow{"ProxyRefusesUnderAnotherCode",
                   {CURLE_RECV_ERROR, 502, server, proxy},
                   "güncelleme sunucusuna bağlanılamadı: vekil sunucu (" + proxy +
                       ") bağlantıyı reddetti (HTTP 502)"},
        FailureRow{
            "ProxyWantsCredentials",
            {CURLE_COULDNT_CONNECT, 407, server, proxy},
            "güncelleme sunucusuna bağlanılamadı: vekil sunucu (" + proxy + ") kimlik doğrulaması istiyor"},
        FailureRow{"ProxyNameUnknown",
                   {CURLE_COULDNT_RESOLVE_PROXY, 0, server, "vekil.yok:3128"},
                   "güncelleme sunucusuna bağlanılamadı: vekil sunucunun (vekil.yok:3128) adı çözülemedi"},
        FailureRow{"SocksProxyFails",
                   {CURLE_PROXY, 0, server, proxy},
                   "güncelleme sunucusuna bağlanılamadı: vekil sunucu (" + proxy + ") bağlantıyı kuramadı"},
        FailureRow{"NameUnknown",
                   {CURLE_COULDNT_RESOLVE_HOST, 0, server, ""},
                   "güncelleme sunucusuna bağlanılamadı: sunucunun (" + server + ") adı çözülemedi"},
        FailureRow{
            "CertificateNotTrusted",
            {CURLE_PEER_FAILED_VERIFICATION, 0, server, ""},
            "güncelleme sunucusuna bağlanılamadı: sunucunun (" + server + ") sertifikası doğrulanamadı"},
        FailureRow{
            "HandshakeFails",
            {CURLE_SSL_CONNECT_ERROR, 0, server, ""},
            "güncelleme sunucusuna bağlanılamadı: sunucuyla (" + server + ") güvenli bağlantı kurulamadı"},
        FailureRow{"TimedOut",
                   {CURLE_OPERATION_TIMEDOUT, 0, server, proxy},
                   "güncelleme sunucusu (" + server + ") zamanında yanıt vermedi"},
        FailureRow{"CutOff",
                   {CURLE_PARTIAL_FILE, 0, server, ""},
                   "sunucuyla (" + server + ") bağlantı yarıda kesildi"},
        FailureRow{"NothingBack",
                   {CURLE_GOT_NOTHING, 0, server, ""},
                   "sunucuyla (" + server + ") bağlantı yarıda kesildi"},
        FailureRow{"Garbled",
                   {CURLE_WEIRD_SERVER_REPLY, 0, server, ""},
                   "sunucunun (" + server + ") yanıtı okunamadı"},
        FailureRow{"TooLarge",
                   {CURLE_FILESIZE_EXCEEDED, 0, server, ""},
                   "sunucunun (" + server + ") yanıtı izin verilenden büyük"},
        FailureRow{"ProgramEnding", {CURLE_ABORTED_BY_CALLBACK, 0, server, ""}, "uygulama kapanıyor"},
        FailureRow{"Other",
                   {CURLE_TELNET_OPTION_SYNTAX, 0, server, ""},
                   "güncelleme sunucusuna bağlanılamadı: beklenmeyen bir bağlantı hatası (49)"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
