/*
 * Chooses one sentence for a failed transfer. The proxy's answer to CONNECT is judged first, and
 * curl's code decides only when that answer explains nothing. Codes that mean the same to the user
 * share a text, and an unlisted one is shown by its number.
 */
#include "gtk/update/transfer_failure.hpp"

namespace morvellan::platform {
namespace {

constexpr const char* kCouldNotConnect = "güncelleme sunucusuna bağlanılamadı: ";

std::string connect_failure(const std::string& reason) { return kCouldNotConnect + reason; }

}  // namespace

std::string transfer_failure_text(const TransferFailure& f) {
  // The proxy's own refusal first: curl reports it under several codes.
  if (f.proxy_status == 407)
    return connect_failure("vekil sunucu (" + f.proxy + ") kimlik doğrulaması istiyor");
  // 0 means no answer to CONNECT, and 200 to 299 an open tunnel, so in both cases the cause is in
  // the code below. A 403 ends here as "HTTP 403".
  if (f.proxy_status != 0 && (f.proxy_status < 200 || f.proxy_status > 299))
    return connect_failure("vekil sunucu (" + f.proxy + ") bağlantıyı reddetti (HTTP " +
                           std::to_string(f.proxy_status) + ")");
  switch (f.code) {
    // Covers the connect limit, the low-speed limit and the overall deadline, which curl reports
    // alike.
    case CURLE_OPERATION_TIMEDOUT:
      return "güncelleme sunucusu (" + f.host + ") zamanında yanıt vermedi";
    case CURLE_COULDNT_RESOLVE_PROXY:
      return connect_failure("vekil sunucunun (" + f.proxy + ") adı çözülemedi");
    case CURLE_COULDNT_RESOLVE_HOST:
      return connect_failure("sunucunun (" + f.host + ") adı çözülemedi");
    case CURLE_COULDNT_CONNECT:
      // Through a proxy, the connection that failed is the one to the proxy.
      if (!f.proxy.empty()) return connect_failure("vekil sunucuya (" + f.proxy + ") bağlanılamadı");
      // Reached only on a direct connection, so the server itself is the one to name.
      return connect_failure("sunucu (" + f.host + ") bağlantıyı kabul etmedi");
    case CURLE_PROXY:
      return connect_failure("vekil sunucu (" + f.proxy + ") bağlantıyı kuramadı");
    case CURLE_PEER_FAILED_VERIFICATION:
      return connect_failure("sunucunun (" + f.host + ") sertifikası doğrulanamadı");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
      return connect_failure("sunucuyla (" + f.host + ") güvenli bağlantı kurulamadı");
    // A local file is at fault here, so neither server nor proxy is named.
    case CURLE_SSL_CACERT_BADFILE:
      return connect_failure("sistemin sertifika deposu okunamadı");
    // These have no "could not connect" prefix, as the exchange broke off after a connection was
    // made.
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return "sunucuyla (" + f.host + ") bağlantı yarıda kesildi";
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP_RETURNED_ERROR:
      return "sunucunun (" + f.host + ") yanıtı okunamadı";
    // https_get answers this code itself, with the full address, before it would call here.
    case CURLE_FILESIZE_EXCEEDED:
      return "sunucunun (" + f.host + ") yanıtı izin verilenden büyük";
    // Comes from stop_when_ending, once the UI queue is closed.
    case CURLE_ABORTED_BY_CALLBACK:
      return "uygulama kapanıyor";
    case CURLE_OUT_OF_MEMORY:
      return "güncelleme için bellek yetmedi";
    // curl's own refusal under the https-only protocol setting; the wording matches https_get's
    // check.
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "yalnızca https adresleri kullanılır";
    default:
      return connect_failure("beklenmeyen bir bağlantı hatası (" + std::to_string(static_cast<int>(f.code)) +
                             ")");
  }
}

}  // namespace morvellan::platform
