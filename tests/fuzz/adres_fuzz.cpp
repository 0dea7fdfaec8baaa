// Fuzz target for the URL parser: no crash or sanitizer report, and every serialisation is a fixed
// point that its components spell out. The input is "base\ninput" or just an input; newlines
// can't matter to the parser otherwise, as it drops them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/adres.hpp"

using morvellan::platform::Adres;
using morvellan::platform::adres_coz;

namespace {

[[noreturn]] void bozuk(const char* neden, std::string_view girdi, std::string_view href) {
  std::fprintf(stderr, "%s\n  input: %.*s\n  href:  %.*s\n", neden, static_cast<int>(girdi.size()), girdi.data(),
               static_cast<int>(href.size()), href.data());
  std::abort();
}

void denetle(const Adres& a, std::string_view girdi) {
  const std::string_view href = a.href();
  for (char c : href) {
    // Spaces stay only inside an opaque path; nothing else unprintable survives.
    if (static_cast<unsigned char>(c) >= 0x7f || static_cast<unsigned char>(c) < 0x20) {
      bozuk("href holds a control or non-ASCII byte", girdi, href);
    }
  }

  const auto yeniden = adres_coz(href);
  if (!yeniden) bozuk("href does not parse", girdi, href);
  if (yeniden->href() != href) bozuk("href is not a fixed point", girdi, yeniden->href());

  // The components put back together give the serialisation.
  std::string toplam(a.protocol());
  if (a.has_host()) {
    toplam += "//";
    toplam += a.username();
    if (!a.password().empty()) toplam.append(":").append(a.password());
    if (!a.username().empty() || !a.password().empty()) toplam += "@";
    toplam += a.host();
  } else if (!a.has_opaque_path() && a.pathname().starts_with("//")) {
    toplam += "/.";
  }
  toplam += a.pathname();
  if (a.has_query()) toplam += a.search().empty() ? std::string_view("?") : a.search();
  if (a.has_fragment()) toplam += a.hash().empty() ? std::string_view("#") : a.hash();
  if (toplam != href) bozuk("components do not spell the href", girdi, toplam);

  if (a.port().empty() != !a.port_number().has_value()) bozuk("port text and number disagree", girdi, href);
  if (!a.has_host() && !a.host().empty()) bozuk("host text without a host", girdi, href);
  (void)a.origin();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* veri, std::size_t boyut) {
  const std::string_view metin(reinterpret_cast<const char*>(veri), boyut);
  if (const auto a = adres_coz(metin)) denetle(*a, metin);

  const std::size_t ayrac = metin.find('\n');
  if (ayrac == std::string_view::npos) return 0;
  const auto taban = adres_coz(metin.substr(0, ayrac));
  if (!taban) return 0;
  denetle(*taban, metin);
  if (const auto a = adres_coz(metin.substr(ayrac + 1), &*taban)) denetle(*a, metin);
  return 0;
}
