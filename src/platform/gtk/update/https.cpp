/*
 * Fetches an https address with libcurl and follows redirects itself, one request per pass of a
 * loop. Each hop splits its address, asks the desktop for a proxy and sets up a fresh handle, so
 * the scheme check, the proxy and the extra certificate are decided anew for that host. One
 * deadline and one redirect count span the whole chain. The body is collected under a size limit,
 * and a failed transfer is turned into a text for the user.
 */
#include "platform/update/https.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include "platform/core/ascii.hpp"
#include "platform/core/ui_thread.hpp"
#include "gtk/core/gobject.hpp"
#include "gtk/update/desktop_proxy.hpp"
#include "gtk/update/transfer_failure.hpp"

namespace morvellan::platform {
namespace {

using EasyHandle = Handle<CURL, curl_easy_cleanup>;
using CurlUrl = Handle<CURLU, curl_url_cleanup>;
using CurlString = Handle<char, curl_free>;

void init_curl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlParts {
  std::string scheme, host, port;
};

Result<UrlParts> split_url(const std::string& url) {
  CurlUrl u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
    return error("adres okunamadı: " + url);
  char* scheme = nullptr;
  char* host = nullptr;
  if (curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK)
    return error("adres okunamadı: " + url);
  // curl allocates each part; the wrapper frees it on the early returns as well, and the result
  // holds copies.
  CurlString scheme_(scheme);
  if (curl_url_get(u.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK)
    return error("adreste sunucu yok: " + url);
  CurlString host_(host);
  char* port = nullptr;
  // Without this flag an address that names no port would be an error here.
  if (curl_url_get(u.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) != CURLUE_OK)
    return error("adres okunamadı: " + url);
  CurlString port_(port);
  return UrlParts{ascii_lowered(scheme), ascii_lowered(host), port};
}

// The system's CA bundle as curl would load it; CURLOPT_CAINFO_BLOB replaces the store, so
// the test certificate goes in beside these rather than instead of them.
const std::string& system_certificates() {
  // Read once per process. A failure gives an empty string, and that is kept as well.
  static const std::string bundle = [] {
    EasyHandle easy(curl_easy_init());
    char* path = nullptr;
    if (!easy || curl_easy_getinfo(easy.get(), CURLINFO_CAINFO, &path) != CURLE_OK || !path)
      return std::string();
    // The path belongs to the handle, so the file has to be opened while `easy` is alive.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
  }();
  return bundle;
}

// Borrows the response's body and the request's callback; both must outlive the transfer.
struct Receiver {
  std::string* body;
  std::size_t limit;
  bool exceeded = false;
  const std::function<void(std::size_t)>* on_chunk;
};

std::size_t write_body(char* data, std::size_t size, std::size_t nmemb, void* userdata) {
  auto* receiver = static_cast<Receiver*>(userdata);
  std::size_t n = size * nmemb;
  // Checked before appending, so the body never grows past the limit: with a limit of 10 and 8
  // bytes held, a chunk of 2 is taken and one of 3 refused. This also covers a body whose length
  // was not announced.
  if (receiver->body->size() + n > receiver->limit) {
    // curl reports the refusal as a plain write error; the flag lets https_get name the real
    // cause.
    receiver->exceeded = true;
    return CURL_WRITEFUNC_ERROR;
  }
  receiver->body->append(data, n);
  // An empty callback would throw when called. It gets the size of this chunk, not the total.
  if (*receiver->on_chunk) (*receiver->on_chunk)(n);
  return n;
}

// "host:port" of a proxy as curl is told it, without its scheme or credentials.
std::string shown_proxy(const std::string& proxy) {
  std::string_view rest(proxy);
  if (auto scheme = rest.find("://"); scheme != std::string_view::npos) rest.remove_prefix(scheme + 3);
  rest = rest.substr(0, rest.find('/'));
  if (auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  return std::string(rest);
}

// The program is ending: a transfer in a task must not hold up the join of its pool at exit.
int stop_when_ending(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // Any value but 0 makes curl abort with CURLE_ABORTED_BY_CALLBACK.
  return ui_queue_closed() ? 1 : 0;
}

}  // namespace

Result<std::string> url_host(const std::string& url) {
  auto parts = split_url(url);
  if (!parts) return std::unexpected(parts.error());
  return parts->host;
}

Result<HttpsResponse> https_get(const HttpsRequest& request, const HttpsTrust& trust) {
  init_curl();
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + request.timeout;
  std::string url = request.url;

  for (int redirects = 0;; ++redirects) {
    auto parts = split_url(url);
    if (!parts) return std::unexpected(parts.error());
    // Checked on every hop, so a redirect to plain http ends here.
    if (parts->scheme != "https") return error("yalnızca https adresleri kullanılır: " + url);
    // Each hop goes the way the desktop sends that address (the web engine's way too).
    auto proxy = desktop_proxy(url);
    if (!proxy) return std::unexpected(proxy.error());

    EasyHandle easy(curl_easy_init());
    if (!easy) return error("bağlantı hazırlanamadı");
    HttpsResponse response;
    Receiver receiver{&response.body, request.limit, false, &request.on_chunk};
    // Measured after the proxy lookup, which can block, so that its time counts too.
    auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Must be caught here: curl takes a timeout of 0 as no limit at all.
    if (remaining.count() <= 0) return error("güncelleme sunucusu zamanında yanıt vermedi");

    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    // Keeps curl from using signals for its timeouts, which does not work with several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 20L);
    // Under 256 bytes a second for 30 seconds counts as a timeout, even with time left before the
    // deadline.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 256L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count()));
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.limit));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &receiver);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, stop_when_ending);
    // curl calls the progress function only with this switched off.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    // Always set, so curl never falls back on the proxy variables of its environment; "" is
    // a direct connection.
    curl_easy_setopt(h, CURLOPT_PROXY, proxy->c_str());
    // Set to "" so that a no_proxy variable can't exempt a host from the desktop's choice.
    curl_easy_setopt(h, CURLOPT_NOPROXY, "");
    curl_easy_setopt(h, CURLOPT_HTTPPROXYTUNNEL, 1L);

    std::string trust_bundle;
    // The host from split_url is in lower case, so entries in `hosts` match only when they are
    // too.
    if (!trust.test_certificate.empty() &&
        std::find(trust.hosts.begin(), trust.hosts.end(), parts->host) != trust.hosts.end()) {
      trust_bundle = trust.test_certificate + "\n" + system_certificates();
      curl_blob blob{trust_bundle.data(), trust_bundle.size(), CURL_BLOB_COPY};
      curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
    }

    CURLcode code = curl_easy_perform(h);
    if (receiver.exceeded || code == CURLE_FILESIZE_EXCEEDED)
      return error("sunucunun yanıtı izin verilenden büyük: " + url);
    if (code != CURLE_OK) {
      TransferFailure failure{code, 0, parts->host + ":" + parts->port, shown_proxy(*proxy)};
      curl_easy_getinfo(h, CURLINFO_HTTP_CONNECTCODE, &failure.proxy_status);
      return error(transfer_failure_text(failure));
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);

    // Other statuses, 304 or 404 included, go back to the caller as a response.
    if (response.status == 301 || response.status == 302 || response.status == 303 ||
        response.status == 307 || response.status == 308) {
      char* location = nullptr;
      // curl gives the target as an absolute address, even when the server sent a relative one.
      curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
      if (!location) return error("sunucu yönlendirdi ama yeni adres vermedi: " + url);
      // `redirects` counts those already followed: with a limit of 5, the sixth fails.
      if (redirects >= max_redirects) return error("sunucu çok fazla yönlendirdi: " + url);
      // Copied before the next pass, since the text belongs to the handle freed there.
      url = location;
      continue;
    }
    return response;
  }
}

}  // namespace morvellan::platform
