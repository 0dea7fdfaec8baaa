// WHATWG URL Standard parser and serialiser: the one way the client reads addresses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvellan::platform {

class Adres;

// Parses `girdi` against an optional base (the Standard's basic URL parser, no state override).
// Returns nothing when the text is not a URL. Input that is not valid UTF-8 is read as if each
// ill-formed sequence were U+FFFD.
std::optional<Adres> adres_coz(std::string_view girdi, const Adres* taban = nullptr);

// A parsed URL, immutable: its serialisation and where each component lies in it. The getters
// mirror the Standard's URL API; the views they return live as long as the Adres.
class Adres {
 public:
  std::string_view href() const { return metin_; }
  // Serialised origin: "scheme://host[:port]" for http(s), ws(s), ftp and blob: wrapping one of
  // http(s); "null" for every opaque origin.
  std::string origin() const;
  std::string_view protocol() const { return parca(0, sema_sonu_ + 1); }
  std::string_view scheme() const { return parca(0, sema_sonu_); }
  std::string_view username() const { return parca(kullanici_basi_, kullanici_sonu_); }
  std::string_view password() const { return parca(sifre_basi_, sifre_sonu_); }
  // Host and port ("example.org:8080"); empty when there is no host.
  std::string_view host() const { return parca(host_basi_, port_sonu_); }
  std::string_view hostname() const { return parca(host_basi_, host_sonu_); }
  // Decimal port, empty when absent or the scheme's default.
  std::string_view port() const { return parca(port_basi_, port_sonu_); }
  std::string_view pathname() const { return parca(yol_basi_, sorgu_ya_da_parca_basi()); }
  // "?query" / "#fragment", empty when absent or empty.
  std::string_view search() const;
  std::string_view hash() const;

  bool has_host() const { return host_var_; }
  bool has_opaque_path() const { return opak_yol_; }
  bool has_query() const { return sorgu_basi_ != yok; }
  bool has_fragment() const { return parca_basi_ != yok; }
  std::optional<std::uint16_t> port_number() const;

  friend bool operator==(const Adres& a, const Adres& b) { return a.metin_ == b.metin_; }

 private:
  friend class AdresCozumleyici;
  static constexpr std::uint32_t yok = UINT32_MAX;

  Adres() = default;
  std::string_view parca(std::uint32_t bas, std::uint32_t son) const {
    return std::string_view(metin_).substr(bas, son - bas);
  }
  std::uint32_t sorgu_ya_da_parca_basi() const {
    return sorgu_basi_ != yok ? sorgu_basi_ : parca_basi_ != yok ? parca_basi_ : metin_.size();
  }

  std::string metin_;
  // Offsets into metin_. Components that are absent are empty ranges at the place they would be.
  std::uint32_t sema_sonu_ = 0;  // the ':' after the scheme
  std::uint32_t kullanici_basi_ = 0, kullanici_sonu_ = 0;
  std::uint32_t sifre_basi_ = 0, sifre_sonu_ = 0;
  std::uint32_t host_basi_ = 0, host_sonu_ = 0;
  std::uint32_t port_basi_ = 0, port_sonu_ = 0;
  std::uint32_t yol_basi_ = 0;          // pathname, after a "/." that keeps "//" off a hostless path
  std::uint32_t sorgu_basi_ = yok;      // the '?'
  std::uint32_t parca_basi_ = yok;      // the '#'
  std::int32_t port_ = -1;
  bool host_var_ = false;
  bool opak_yol_ = false;
};

}  // namespace morvellan::platform
