// WHATWG URL Standard parser and serialiser: the one way the client reads addresses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvellan::platform {

class Url;

// Parses `input` against an optional base (the Standard's basic URL parser, no state override).
// Returns nothing when the text is not a URL. Input that is not valid UTF-8 is read as if each
// ill-formed sequence were U+FFFD.
std::optional<Url> parse_url(std::string_view input, const Url* base = nullptr);

// A parsed URL, immutable: its serialisation and where each component lies in it. The getters
// mirror the Standard's URL API; the views they return live as long as the Url.
class Url {
 public:
  std::string_view href() const { return href_; }
  // Serialised origin: "scheme://host[:port]" for http(s), ws(s), ftp and blob: wrapping one of
  // http(s); "null" for every opaque origin.
  std::string origin() const;
  std::string_view protocol() const { return part(0, scheme_end_ + 1); }
  std::string_view scheme() const { return part(0, scheme_end_); }
  std::string_view username() const { return part(username_start_, username_end_); }
  std::string_view password() const { return part(password_start_, password_end_); }
  // Host and port ("example.org:8080"); empty when there is no host.
  std::string_view host() const { return part(host_start_, port_end_); }
  std::string_view hostname() const { return part(host_start_, host_end_); }
  // Decimal port, empty when absent or the scheme's default.
  std::string_view port() const { return part(port_start_, port_end_); }
  std::string_view pathname() const { return part(path_start_, query_or_fragment_start()); }
  // "?query" / "#fragment", empty when absent or empty.
  std::string_view search() const;
  std::string_view hash() const;

  bool has_host() const { return has_host_; }
  bool has_opaque_path() const { return opaque_path_; }
  bool has_query() const { return query_start_ != npos; }
  bool has_fragment() const { return fragment_start_ != npos; }
  std::optional<std::uint16_t> port_number() const;

  friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

 private:
  friend class UrlParser;
  static constexpr std::uint32_t npos = UINT32_MAX;

  Url() = default;
  std::string_view part(std::uint32_t start, std::uint32_t end) const {
    return std::string_view(href_).substr(start, end - start);
  }
  std::uint32_t query_or_fragment_start() const {
    return query_start_ != npos ? query_start_ : fragment_start_ != npos ? fragment_start_ : href_.size();
  }

  std::string href_;
  // Offsets into href_. Components that are absent are empty ranges at the place they would be.
  std::uint32_t scheme_end_ = 0;  // the ':' after the scheme
  std::uint32_t username_start_ = 0, username_end_ = 0;
  std::uint32_t password_start_ = 0, password_end_ = 0;
  std::uint32_t host_start_ = 0, host_end_ = 0;
  std::uint32_t port_start_ = 0, port_end_ = 0;
  std::uint32_t path_start_ = 0;         // pathname, after a "/." that keeps "//" off a hostless path
  std::uint32_t query_start_ = npos;     // the '?'
  std::uint32_t fragment_start_ = npos;  // the '#'
  std::int32_t port_ = -1;
  bool has_host_ = false;
  bool opaque_path_ = false;
};

}  // namespace morvellan::platform
