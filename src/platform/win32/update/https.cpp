/*
 * Fetches one https address with WinHTTP in its asynchronous mode while the calling thread waits,
 * so that the wait can end early when time runs out or the program closes. An address is first
 * split and checked here, then each hop gets a connection and a request of its own, and redirects
 * are followed by hand so that the next address goes through the same checks. WinHTTP's callbacks
 * write their outcome into a Transfer and signal its event; the waiting side reads it after that
 * signal and only then starts the next operation. One session and one deadline serve all hops, and
 * the body is gathered in memory under the caller's limit.
 */
#include "platform/update/https.hpp"

#include <windows.h>
#include <wincrypt.h>
#include <winhttp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/core/ascii.hpp"
#include "platform/core/handle.hpp"
#include "platform/core/ui_thread.hpp"
#include "win32/core/wide.hpp"
#include "win32/update/redirect.hpp"

namespace morvellan::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Closing a request handle also sets off its HANDLE_CLOSING callback, which is what frees the
// Transfer attached to it.
BOOL close_internet(HINTERNET handle) { return WinHttpCloseHandle(handle); }
using InternetHandle = Handle<void, close_internet>;

// How often a waiting transfer looks at its deadline and at the end of the program.
constexpr DWORD poll_interval_ms = 100;
// A connection that brings nothing for this long has stalled (the deadline may be far away).
constexpr std::chrono::milliseconds stall_limit = std::chrono::seconds(30);
// Caps name resolution and connecting separately, each further cut to what is left of the deadline
// (see set_timeouts).
constexpr std::chrono::milliseconds connect_limit = std::chrono::seconds(20);

// For a scheme other than https only `scheme` is filled in, so callers check it before they use
// the rest.
struct UrlParts {
  std::string scheme;
  std::string host;  // lower case, an IPv6 address in brackets
  // What WinHttpConnect is given: the host in the address's own letter case, an IPv6 address
  // without its brackets.
  std::wstring connect_host;
  INTERNET_PORT port = 0;
  std::wstring path;  // path and query, as sent
};

// Read here rather than by WinHttpCrackUrl, which some WinHTTP versions get wrong for IPv6
// literals: what the trust decision sees is then exactly what the connection is made to.
Result<UrlParts> split_url(const std::string& url) {
  // WinHTTP would send what it can't read as it is; an address is printable ASCII or nothing.
  if (url.empty() || std::any_of(url.begin(), url.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u >= 0x7F;
      }))
    return error("adres okunamadı: " + url);
  // An address without a scheme is refused, with no default put in: "example.com/a" has no colon,
  // and ":x" has nothing before it.
  const auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return error("adres okunamadı: " + url);
  UrlParts parts;
  parts.scheme = ascii_lowered(std::string_view(url).substr(0, colon));
  if (parts.scheme != "https") return parts;  // refused by the caller, whatever follows
  if (url.compare(colon, 3, "://") != 0) return error("adres okunamadı: " + url);

  const std::size_t authority_start = colon + 3;
  // The authority ends at the first '/', '?' or '#'. With none of them find_first_of gives npos,
  // and the minimum turns that into the end of the address.
  const std::size_t authority_end = std::min(url.find_first_of("/?#", authority_start), url.size());
  std::string_view authority = std::string_view(url).substr(authority_start, authority_end - authority_start);
  // Credentials in an address are never sent.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  std::string_view port;
  // An IPv6 address has colons of its own, so the port is looked for only after the closing
  // bracket: "[::1]:8443" gives host "[::1]", port "8443" and connect host "::1".
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return error("adres okunamadı: " + url);
    host = authority.substr(0, close + 1);
    std::string_view rest = authority.substr(close + 1);
    // After the bracket only a port may follow; "[::1]x" is refused.
    if (!rest.empty() && !rest.starts_with(':')) return error("adres okunamadı: " + url);
    if (!rest.empty()) port = rest.substr(1);
    const std::string_view inside = host.substr(1, host.size() - 2);
    if (inside.empty() || !std::all_of(inside.begin(), inside.end(), [](char c) {
          return is_ascii_hex_digit(c) || c == ':' || c == '.';
        }))
      return error("adres okunamadı: " + url);
    parts.connect_host = widen(inside);
  } else {
    // Split at the last colon. If the host part still holds one, as in "a:b:80", the character
    // check below refuses it, since a colon isn't among the characters it takes.
    if (auto c = authority.rfind(':'); c != std::string_view::npos) {
      host = authority.substr(0, c);
      port = authority.substr(c + 1);
    }
    if (!std::all_of(host.begin(), host.end(),
                     [](char c) { return is_ascii_alnum(c) || c == '-' || c == '.' || c == '_'; }))
      return error("adres okunamadı: " + url);
    parts.connect_host = widen(host);
  }
  if (host.empty()) return error("adreste sunucu yok: " + url);
  // Lowered so that hosts can be compared byte by byte, as https_get does with the trusted ones.
  parts.host = ascii_lowered(host);

  parts.port = INTERNET_DEFAULT_HTTPS_PORT;
  // A colon with nothing after it ("host:/a") keeps the default port.
  if (!port.empty()) {
    unsigned value = 0;
    for (char c : port) {
      // The range is looked at before each further digit, so the value can't overflow however long
      // the port is: "999999" stops at its sixth digit, with 99999 already read. A last digit that
      // goes over is caught after the loop.
      if (!is_ascii_digit(c) || value > 65535) return error("adres okunamadı: " + url);
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535) return error("adres okunamadı: " + url);
    parts.port = static_cast<INTERNET_PORT>(value);
  }

  // Path and query as sent; the fragment stays with us, as a browser keeps it.
  std::string_view rest = std::string_view(url).substr(authority_end);
  rest = rest.substr(0, rest.find('#'));
  parts.path = rest.empty() ? L"/" : rest.starts_with('?') ? L"/" + widen(rest) : widen(rest);
  return parts;
}

std::string winhttp_reason(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
      return "zaman aşımı";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return "sunucu adı çözülemedi";
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return "bağlantı kurulamadı";
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return "bağlantı koptu";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return "sunucunun yanıtı okunamadı";
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
      return "sunucunun sertifikası doğrulanamadı";
    // An unlisted code keeps its number in the message, so that it can still be looked up.
    default:
      return "WinHTTP hatası " + std::to_string(code);
  }
}

// Takes codes from GetLastError and from the callbacks, and also ones the callers choose
// themselves, such as the timeout code when our own deadline has passed.
Error transport_error(DWORD code) {
  if (code == ERROR_WINHTTP_TIMEOUT) return Error{"güncelleme sunucusu zamanında yanıt vermedi"};
  return Error{"güncelleme sunucusuna bağlanılamadı: " + winhttp_reason(code)};
}

// What one request's callbacks hand to the thread that waits for them. Owned by the request
// handle once attached: WinHTTP's last callback for a handle (HANDLE_CLOSING) deletes it, so a
// transfer given up half-way may return at once and leave WinHTTP to finish with it.
struct Transfer {
  // Auto-reset: a wait that succeeds clears it for the next operation. This relies on one
  // operation being under way at a time.
  HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  DWORD completed = 0;  // the WINHTTP_CALLBACK_STATUS_* that signalled `done`
  DWORD error = 0;
  DWORD bytes = 0;
  // Lives here and not on the caller's stack because an asynchronous read may still write into it
  // after the waiting thread has given up.
  std::array<char, 64 * 1024> buffer{};
  ~Transfer() {
    if (done) CloseHandle(done);
  }
};

// Called by WinHTTP, usually on one of its own threads. Each case fills in the fields before
// SetEvent, since the waiting thread may read them as soon as the event is set.
void CALLBACK on_status(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
  auto* transfer = reinterpret_cast<Transfer*>(context);
  // The context is null until open() has attached a Transfer, and there is nothing to report into
  // then.
  if (!transfer) return;
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      transfer->completed = status;
      SetEvent(transfer->done);
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      // For a completed read `length` is the number of bytes put in the buffer, zero at the end of
      // the body.
      transfer->bytes = length;
      transfer->completed = status;
      SetEvent(transfer->done);
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      transfer->error = static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError;
      transfer->completed = status;
      SetEvent(transfer->done);
      break;
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
      // No callback for this handle comes after this one, so nothing can reach the Transfer once
      // it is gone.
      delete transfer;
      break;
    default:
      break;
  }
}

// Measured on the steady clock, so a change of the system time neither shortens nor stretches it.
class Deadline {
 public:
  explicit Deadline(std::chrono::seconds timeout) : end_(Clock::now() + timeout) {}
  std::chrono::milliseconds remaining() const {
    // Zero, not a negative time, once the end has passed.
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now()));
  }
  bool passed() const { return Clock::now() >= end_; }

 private:
  Clock::time_point end_;
};

// The shorter of the two in milliseconds, but at least 1: WinHttpSetTimeouts takes 0 as no limit
// at all. With 5 s left and a limit of 20 s it gives 5000; with nothing left it gives 1.
int as_timeout(std::chrono::milliseconds a, std::chrono::milliseconds b) {
  return static_cast<int>(std::max<long long>(1, std::min(a, b).count()));
}

// One request of the exchange: the handle, and the transfer its callbacks report into.
class Request {
 public:
  static Result<Request> open(HINTERNET connection, const std::wstring& path) {
    InternetHandle handle(WinHttpOpenRequest(connection, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                             WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
    if (!handle) return std::unexpected(transport_error(GetLastError()));
    // Until the release below the unique_ptr owns the Transfer, so an early return frees it here
    // and not through the callback.
    auto transfer = std::make_unique<Transfer>();
    if (!transfer->done) return error("bağlantı hazırlanamadı");
    Transfer* raw = transfer.get();
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(raw);
    // The HANDLES flag is needed for HANDLE_CLOSING to arrive; without it the Transfer would never
    // be deleted. The context is set now, not just when sending, so that a request closed before
    // it is sent frees its Transfer too.
    if (WinHttpSetStatusCallback(handle.get(), on_status,
                                 WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
                                 0) == WINHTTP_INVALID_STATUS_CALLBACK ||
        !WinHttpSetOption(handle.get(), WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context))
      return error("bağlantı hazırlanamadı");
    transfer.release();  // the handle's now: see Transfer
    return Request(std::move(handle), raw);
  }

  HINTERNET handle() const { return handle_.get(); }
  Transfer& transfer() const { return *transfer_; }

  // Waits for the completion `status` the last call started. Gives up when the deadline passes
  // or the program is ending.
  Result<> wait(DWORD status, const Deadline& deadline) const {
    for (;;) {
      // Waits in short slices, because neither the deadline nor the end of the program signals
      // this event.
      DWORD wait = WaitForSingleObject(transfer_->done, poll_interval_ms);
      if (wait == WAIT_OBJECT_0) break;
      // Neither signalled nor timed out means that the wait itself failed, and repeating it would
      // spin.
      if (wait != WAIT_TIMEOUT) return error("bağlantı beklenemedi");
      if (ui_queue_closed()) return error("uygulama kapanıyor");
      if (deadline.passed()) return std::unexpected(transport_error(ERROR_WINHTTP_TIMEOUT));
    }
    // A failed operation signals the same event as a finished one, so what woke the wait is told
    // apart here.
    if (transfer_->completed == WINHTTP_CALLBACK_STATUS_REQUEST_ERROR)
      return std::unexpected(transport_error(transfer_->error));
    // A completion other than the one awaited means the steps have got out of order, and the
    // fields may belong to another operation.
    if (transfer_->completed != status) return error("bağlantı beklenmedik biçimde ilerledi");
    return {};
  }

  // In WinHTTP's order: resolve, connect, send, receive. Each is a limit for its own step, so none
  // may be longer than what is left of the whole transfer.
  void set_timeouts(std::chrono::milliseconds remaining, std::chrono::milliseconds receive) const {
    WinHttpSetTimeouts(handle(), as_timeout(remaining, connect_limit), as_timeout(remaining, connect_limit),
                       as_timeout(remaining, stall_limit), as_timeout(remaining, receive));
  }

 private:
  Request(InternetHandle handle, Transfer* transfer) : handle_(std::move(handle)), transfer_(transfer) {}
  InternetHandle handle_;
  // Borrowed from the handle: valid only while handle_ is open, as closing it lets the last
  // callback delete the Transfer.
  Transfer* transfer_;
};

// Turns the PEM text into the certificate's binary form, which is what the server's certificate is
// compared with. The first call only asks for the size, the second fills the buffer.
Result<std::string> der_of_pem(const std::string& pem) {
  DWORD size = 0;
  if (!CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr, &size,
                            nullptr, nullptr) ||
      size == 0)
    return error("deneme sertifikası okunamadı");
  std::string der(size, '\0');
  if (!CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                            reinterpret_cast<BYTE*>(der.data()), &size, nullptr, nullptr))
    return error("deneme sertifikası okunamadı");
  // The second call sets `size` to the bytes actually written, and the comparison needs that exact
  // length.
  der.resize(size);
  return der;
}

// The server of a test host must present exactly the test certificate: the chain check was
// relaxed for it (its issuer is itself), so nothing else is taken.
Result<> check_test_certificate(HINTERNET request, const std::string& der) {
  PCCERT_CONTEXT certificate = nullptr;
  DWORD size = sizeof certificate;
  // The query hands over a certificate context that is ours to free, which is done before the
  // result is looked at so that both ways out release it.
  if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &certificate, &size) || !certificate)
    return std::unexpected(transport_error(ERROR_WINHTTP_SECURE_FAILURE));
  // Lengths first: memcmp then stays within both buffers.
  const bool same = certificate->cbCertEncoded == der.size() &&
                    std::memcmp(certificate->pbCertEncoded, der.data(), der.size()) == 0;
  CertFreeCertificateContext(certificate);
  if (!same) return std::unexpected(transport_error(ERROR_WINHTTP_SECURE_INVALID_CERT));
  return {};
}

// The header's value, or nothing when the answer has no such header. The first query is meant to
// fail: it has no buffer and only reports the size needed.
std::optional<std::wstring> header(HINTERNET request, DWORD which) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
  // Sizes are in bytes, and the first one counts the terminator while the second doesn't. A value
  // of 10 characters reports 22 bytes, gets room for 12 characters, and comes back as 20 bytes, so
  // it is cut to 10.
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                           WINHTTP_NO_HEADER_INDEX))
    return std::nullopt;
  value.resize(size / sizeof(wchar_t));
  return value;
}

Result<InternetHandle> open_session() {
  // The system's proxy settings, as the rest of the system uses them (no proxy of our own).
  InternetHandle session(WinHttpOpen(L"Morvellan", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                     WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
  // Windows versions that don't know the automatic proxy mode refuse the first call; the older
  // default proxy mode is tried then.
  if (!session)
    session.reset(WinHttpOpen(L"Morvellan", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
  if (!session) return std::unexpected(transport_error(GetLastError()));
  return session;
}

}  // namespace

// Goes through the same split as https_get, so a host checked by a caller is the one a request for
// that address would connect to. It comes in lower case, without its port, and with brackets if it
// is an IPv6 address.
Result<std::string> url_host(const std::string& url) {
  auto parts = split_url(url);
  if (!parts) return std::unexpected(parts.error());
  if (parts->scheme != "https") {
    // Only https addresses are cracked; the host of another one is never trusted anyway.
    return error("yalnızca https adresleri kullanılır: " + url);
  }
  return parts->host;
}

// Blocks the calling thread until the answer is complete or has failed. A status such as 404 is
// not an error here: it comes back with its body, and the caller judges it.
Result<HttpsResponse> https_get(const HttpsRequest& request, const HttpsTrust& trust) {
  const Deadline deadline(request.timeout);
  auto session = open_session();
  if (!session) return std::unexpected(session.error());
  // Kept outside the loop, so the test certificate is decoded at most once, and only if a hop goes
  // to a test host.
  std::optional<std::string> test_der;
  std::string url = request.url;

  // `redirects` counts the hops already followed, so at most max_redirects + 1 requests are made.
  for (int redirects = 0;; ++redirects) {
    auto parts = split_url(url);
    if (!parts) return std::unexpected(parts.error());
    // Checked on each hop, so a redirect can't lead from https down to plain http.
    if (parts->scheme != "https") return error("yalnızca https adresleri kullanılır: " + url);
    if (deadline.passed()) return std::unexpected(transport_error(ERROR_WINHTTP_TIMEOUT));

    // Decided anew for each hop: a test host that redirects elsewhere doesn't pass its relaxed
    // check on. Hosts are compared with the lower-case form, so an entry with capitals or a port
    // would never match.
    const bool test_host = !trust.test_certificate.empty() &&
                           std::find(trust.hosts.begin(), trust.hosts.end(), parts->host) != trust.hosts.end();
    if (test_host && !test_der) {
      auto der = der_of_pem(trust.test_certificate);
      if (!der) return std::unexpected(der.error());
      test_der = std::move(*der);
    }

    // Declared before the request, so that leaving the scope closes the request first and its
    // connection after it.
    InternetHandle connection(WinHttpConnect(session->get(), parts->connect_host.c_str(), parts->port, 0));
    if (!connection) return std::unexpected(transport_error(GetLastError()));
    auto opened = Request::open(connection.get(), parts->path);
    if (!opened) return std::unexpected(opened.error());
    const Request& req = *opened;
    HINTERNET h = req.handle();

    // Every hop is ours to check: WinHTTP follows none, and sends no cookies or credentials.
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    DWORD disabled = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_AUTHENTICATION;
    // Options have to be in place before the request is sent, and one that can't be set ends the
    // transfer instead of letting it run with WinHTTP's defaults.
    if (!WinHttpSetOption(h, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy) ||
        !WinHttpSetOption(h, WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof disabled))
      return error("bağlantı hazırlanamadı");
    if (test_host) {
      // Only the chain's root goes unchecked here; the host name still must match, and the
      // certificate itself is compared below before anything of the answer is read.
      DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
      if (!WinHttpSetOption(h, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags))
        return error("bağlantı hazırlanamadı");
    }
    req.set_timeouts(deadline.remaining(), stall_limit);

    // The same context that open() attached, as the value passed here becomes the handle's context
    // for the callbacks that follow.
    if (!WinHttpSendRequest(h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                            reinterpret_cast<DWORD_PTR>(&req.transfer())))
      return std::unexpected(transport_error(GetLastError()));
    if (auto r = req.wait(WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE, deadline); !r)
      return std::unexpected(r.error());
    // The server's certificate can be asked for only now, when the connection has been made and
    // the request sent.
    if (test_host)
      if (auto r = check_test_certificate(h, *test_der); !r) return std::unexpected(r.error());
    // Allowed only after the send has completed; the status and headers can be read once
    // HEADERS_AVAILABLE has come.
    if (!WinHttpReceiveResponse(h, nullptr)) return std::unexpected(transport_error(GetLastError()));
    if (auto r = req.wait(WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE, deadline); !r)
      return std::unexpected(r.error());

    HttpsResponse response;
    DWORD status = 0;
    DWORD size = sizeof status;
    // With the NUMBER flag the status arrives as a DWORD instead of text.
    if (!WinHttpQueryHeaders(h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                             &status, &size, WINHTTP_NO_HEADER_INDEX))
      return std::unexpected(transport_error(ERROR_WINHTTP_INVALID_SERVER_RESPONSE));
    response.status = static_cast<long>(status);

    // Only these statuses are followed. Others of the 3xx range, such as 304, are returned to the
    // caller like any answer.
    if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
      auto location = header(h, WINHTTP_QUERY_LOCATION);
      if (!location || location->empty()) return error("sunucu yönlendirdi ama yeni adres vermedi: " + url);
      if (redirects >= max_redirects) return error("sunucu çok fazla yönlendirdi: " + url);
      // A Location may be relative, so it is resolved against the address just asked, not the one
      // the caller gave.
      auto next = resolve_redirect(url, narrow(*location));
      if (!next) return error("sunucunun yönlendirdiği adres okunamadı: " + narrow(*location));
      url = std::move(*next);
      continue;
    }

    const std::string too_large = "sunucunun yanıtı izin verilenden büyük: " + url;
    if (auto length = header(h, WINHTTP_QUERY_CONTENT_LENGTH)) {
      // A declared length over the limit is refused before a byte is read.
      std::string digits = narrow(*length);
      // 19 digits always fit the 64 bits of stoull, so longer numbers are refused without being
      // converted. A length that is missing or isn't a plain number passes, as the running total
      // below holds the limit anyway.
      if (!digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return is_ascii_digit(c); }) &&
          (digits.size() > 19 || std::stoull(digits) > request.limit))
        return error(too_large);
    }
    Transfer& transfer = req.transfer();
    for (;;) {
      // wait() looks at this only after a slice without a completion, so a fast transfer would
      // never notice the program ending.
      if (ui_queue_closed()) return error("uygulama kapanıyor");
      req.set_timeouts(deadline.remaining(), std::min(deadline.remaining(), stall_limit));
      // The byte count is left null because in asynchronous mode it comes with the READ_COMPLETE
      // callback.
      if (!WinHttpReadData(h, transfer.buffer.data(), static_cast<DWORD>(transfer.buffer.size()), nullptr))
        return std::unexpected(transport_error(GetLastError()));
      if (auto r = req.wait(WINHTTP_CALLBACK_STATUS_READ_COMPLETE, deadline); !r) return std::unexpected(r.error());
      const std::size_t n = transfer.bytes;
      if (n == 0) break;
      // Checked before appending, so the body never grows past the limit even when the server
      // declared no length or a smaller one.
      if (response.body.size() + n > request.limit) return error(too_large);
      response.body.append(transfer.buffer.data(), n);
      // Called on the thread that called https_get, with the size of this piece and not the total
      // so far.
      if (request.on_chunk) request.on_chunk(n);
    }
    return response;
  }
}

}  // namespace morvellan::platform
