/*
 * Turns the host text of a URL into its serialised form, or reports that it is not a host.
 * Bracketed text is parsed as IPv6, an opaque host is checked and percent-encoded, and anything
 * else is percent-decoded, converted to an ASCII domain and read as IPv4 when its last label looks
 * numeric. ICU converts non-ASCII domains, between a pass of newer mappings and a check of the
 * "xn--" labels. Output is appended only after every check has passed, so a failed call leaves it
 * unchanged.
 */
#include "platform/adres/host.hpp"

#include <unicode/uidna.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>

#include "platform/adres/utf8.hpp"
#include "platform/adres/yuzde_kodlama.hpp"

namespace morvellan::platform::adres_ic {
namespace {

bool yasak_host_kod_noktasi(unsigned char c) {
  switch (c) {
    case 0x00: case 0x09: case 0x0a: case 0x0d: case ' ': case '#': case '/': case ':': case '<':
    case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// host_coz decodes before this check, so a '%' still present makes the domain fail: "a%2541"
// becomes "a%41" and is refused.
bool yasak_alan_adi_kod_noktasi(unsigned char c) {
  return yasak_host_kod_noktasi(c) || c <= 0x1f || c == '%' || c == 0x7f;
}

// UTS #46 as "domain to ASCII" asks with beStrict false. CheckHyphens and VerifyDnsLength have
// no switch in ICU: it reports those errors always, and the caller ignores them.
const UIDNA* uts46() {
  // Opened once, on first use, and a failure is remembered as nullptr. Non-ASCII domains then
  // fail, while ASCII ones, which never come here, still work.
  static const UIDNA* const idna = [] {
    UErrorCode hata = U_ZERO_ERROR;
    UIDNA* p = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                   UIDNA_NONTRANSITIONAL_TO_UNICODE,
                               &hata);
    return U_SUCCESS(hata) ? p : nullptr;
  }();
  return idna;
}

// idna_cevir masks these bits out, so "ü..de" does not fail for its empty label; a bit outside the
// mask still fails the name.
constexpr std::uint32_t yoksayilan_idna_hatalari =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

struct IdnaFarki {
  char32_t kod;
  const char* eslem;  // nullptr: ignored
};

// UTS #46 mappings newer than ICU's own table; see scripts/make-idna-table.py.
constexpr IdnaFarki idna_farklari[] = {
#include "platform/adres/idna_farki.inc"
};
// The lookup is a binary search, which could miss entries in an unsorted table, so a wrong order
// stops the build.
static_assert(std::is_sorted(std::begin(idna_farklari), std::end(idna_farklari),
                             [](const IdnaFarki& a, const IdnaFarki& b) { return a.kod < b.kod; }));

// Applies the newer mappings to well-formed UTF-8; returns `girdi` itself when none applies.
std::string_view yeni_eslemeleri_uygula(std::string_view girdi, std::string& depo) {
  bool degisti = false;
  for (std::size_t i = 0; i < girdi.size();) {
    const auto b = static_cast<unsigned char>(girdi[i]);
    // The lead byte alone gives the length and the following bytes are read without a bounds
    // check, so the caller must run utf8_gecerli first. For 0xc3 0xbc, n is 2 and kod is (0x03 <<
    // 6) | 0x3c = 0xfc.
    const std::size_t n = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
    char32_t kod = n == 1 ? b : b & (0x7f >> n);
    for (std::size_t k = 1; k < n; ++k) kod = (kod << 6) | (static_cast<unsigned char>(girdi[i + k]) & 0x3f);
    const auto bulunan = std::lower_bound(std::begin(idna_farklari), std::end(idna_farklari), kod,
                                          [](const IdnaFarki& f, char32_t k) { return f.kod < k; });
    if (bulunan != std::end(idna_farklari) && bulunan->kod == kod) {
      if (!degisti) depo.assign(girdi.substr(0, i));
      degisti = true;
      if (bulunan->eslem != nullptr) depo += bulunan->eslem;
    } else if (degisti) {
      depo.append(girdi.substr(i, n));
    }
    i += n;
  }
  // The result may point into `depo`, which must therefore outlive it.
  return degisti ? std::string_view(depo) : girdi;
}

enum class Yon { ascii, unicode };

std::optional<std::string> idna_cevir(std::string_view girdi, Yon yon) {
  const UIDNA* idna = uts46();
  if (idna == nullptr || girdi.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / 8)) {
    return std::nullopt;
  }
  std::string cikti(girdi.size() * 2 + 16, '\0');
  // Two attempts are enough: on overflow ICU reports the full length, and the second run gets a
  // buffer of that size.
  for (int deneme = 0; deneme < 2; ++deneme) {
    UErrorCode hata = U_ZERO_ERROR;
    UIDNAInfo bilgi = UIDNA_INFO_INITIALIZER;
    const auto islev = yon == Yon::ascii ? uidna_nameToASCII_UTF8 : uidna_nameToUnicodeUTF8;
    const int32_t uzunluk = islev(idna, girdi.data(), static_cast<int32_t>(girdi.size()), cikti.data(),
                                  static_cast<int32_t>(cikti.size()), &bilgi, &hata);
    if (hata == U_BUFFER_OVERFLOW_ERROR) {
      cikti.assign(static_cast<std::size_t>(uzunluk), '\0');
      continue;
    }
    if (U_FAILURE(hata) || (bilgi.errors & ~yoksayilan_idna_hatalari) != 0) return std::nullopt;
    cikti.resize(static_cast<std::size_t>(uzunluk));
    return cikti;
  }
  return std::nullopt;
}

bool ace_onekli(std::string_view etiket) {
  return etiket.size() >= 4 && ascii_kucuk(etiket[0]) == 'x' && ascii_kucuk(etiket[1]) == 'n' &&
         etiket[2] == '-' && etiket[3] == '-';
}

// Checks that ICU 72 (UTS #46 of Unicode 15.0) does not make yet: a Punycode label must decode to
// something that is neither empty, nor all ASCII, nor itself "xn--"-prefixed.
bool ace_etiketleri_gecerli(std::string_view ascii) {
  bool ace_var = false;
  // The `<=` lets an empty label after a final dot be visited; with no dot left, bas becomes
  // size() + 1 and the loop ends.
  for (std::size_t bas = 0; bas <= ascii.size();) {
    const std::size_t son = std::min(ascii.find('.', bas), ascii.size());
    ace_var = ace_var || ace_onekli(ascii.substr(bas, son - bas));
    bas = son + 1;
  }
  if (!ace_var) return true;
  const auto unicode = idna_cevir(ascii, Yon::unicode);
  if (!unicode) return false;
  std::size_t a = 0, u = 0;
  // Walks both forms in step, relying on the conversion to keep labels one to one.
  while (a <= ascii.size() && u <= unicode->size()) {
    const std::size_t a_son = std::min(ascii.find('.', a), ascii.size());
    const std::size_t u_son = std::min(unicode->find('.', u), unicode->size());
    if (ace_onekli(ascii.substr(a, a_son - a))) {
      const std::string_view cozulmus = std::string_view(*unicode).substr(u, u_son - u);
      // Starting from true makes an empty decoded label count as all ASCII, so one test covers
      // both cases.
      bool hep_ascii = true;
      for (char c : cozulmus) hep_ascii = hep_ascii && static_cast<unsigned char>(c) < 0x80;
      if (hep_ascii || ace_onekli(cozulmus)) return false;
    }
    a = a_son + 1;
    u = u_son + 1;
  }
  return true;
}

// IPv4 number parser: the value (saturated above 2^32) or nullopt.
std::optional<std::uint64_t> ipv4_sayisi(std::string_view girdi) {
  if (girdi.empty()) return std::nullopt;
  unsigned taban = 10;
  // A bare "0x" leaves no digits and yields 0, "0" stays decimal, and "010" is octal 8.
  if (girdi.size() >= 2 && girdi[0] == '0' && (girdi[1] == 'x' || girdi[1] == 'X')) {
    girdi.remove_prefix(2);
    taban = 16;
  } else if (girdi.size() >= 2 && girdi[0] == '0') {
    girdi.remove_prefix(1);
    taban = 8;
  }
  std::uint64_t deger = 0;
  for (char c : girdi) {
    unsigned rakam;
    if (taban == 16 && ascii_onaltilik(c)) {
      rakam = static_cast<unsigned>(onaltilik_deger(c));
    } else if (ascii_rakam(c) && static_cast<unsigned>(c - '0') < taban) {
      rakam = static_cast<unsigned>(c - '0');
    } else {
      return std::nullopt;
    }
    // Capping at each digit prevents overflow, as at most 2^33 * 16 + 15 is ever formed. The cap
    // lies above every limit in ipv4_coz, so a capped value is still refused there.
    deger = std::min<std::uint64_t>(deger * taban + rakam, std::uint64_t{1} << 33);
  }
  return deger;
}

// Looks at the last label alone, ignoring one trailing dot. An all-digit label counts even when it
// does not parse, so "a.09" goes to ipv4_coz and is refused instead of being kept as a domain.
bool sayiyla_bitiyor(std::string_view girdi) {
  if (!girdi.empty() && girdi.back() == '.') {
    if (girdi.size() == 1) return false;
    girdi.remove_suffix(1);
  }
  const std::size_t nokta = girdi.rfind('.');
  const std::string_view son = nokta == std::string_view::npos ? girdi : girdi.substr(nokta + 1);
  if (son.empty()) return false;
  bool hep_rakam = true;
  for (char c : son) hep_rakam = hep_rakam && ascii_rakam(c);
  return hep_rakam || ipv4_sayisi(son).has_value();
}

bool ipv4_coz(std::string_view girdi, std::string& cikti) {
  std::array<std::uint64_t, 4> sayilar{};
  std::size_t adet = 0;
  if (!girdi.empty() && girdi.back() == '.' && girdi.size() > 1) girdi.remove_suffix(1);
  for (std::size_t bas = 0; bas <= girdi.size();) {
    const std::size_t son = std::min(girdi.find('.', bas), girdi.size());
    if (adet == 4) return false;
    const auto sayi = ipv4_sayisi(girdi.substr(bas, son - bas));
    if (!sayi) return false;
    sayilar[adet++] = *sayi;
    bas = son + 1;
  }
  for (std::size_t i = 0; i + 1 < adet; ++i) {
    if (sayilar[i] > 255) return false;
  }
  // The last part may span 5 - adet bytes, so with two parts it must be below 2^24. The splitting
  // loop runs at least once, so adet is not 0 here.
  if (sayilar[adet - 1] >= (std::uint64_t{1} << (8 * (5 - adet)))) return false;
  std::uint64_t adres = sayilar[adet - 1];
  for (std::size_t i = 0; i + 1 < adet; ++i) adres += sayilar[i] << (8 * (3 - i));
  for (int i = 3; i >= 0; --i) {
    cikti += std::to_string((adres >> (8 * i)) & 0xff);
    if (i != 0) cikti.push_back('.');
  }
  return true;
}

bool ipv6_coz(std::string_view s, std::string& cikti) {
  std::array<std::uint16_t, 8> parcalar{};
  int parca = 0;
  int sikistirma = -1;
  std::size_t i = 0;
  // Past the end this gives -1, which matches no digit or separator, so the look-ahead below needs
  // no bounds checks.
  auto c = [&](std::size_t k) -> int { return k < s.size() ? static_cast<unsigned char>(s[k]) : -1; };
  if (c(i) == ':') {
    if (c(i + 1) != ':') return false;
    i += 2;
    // "::" reserves one piece, left at zero, and sikistirma keeps the index just after it.
    sikistirma = ++parca;
  }
  while (c(i) != -1) {
    if (parca == 8) return false;
    if (c(i) == ':') {
      if (sikistirma != -1) return false;
      ++i;
      sikistirma = ++parca;
      continue;
    }
    unsigned deger = 0;
    int uzunluk = 0;
    while (uzunluk < 4 && ascii_onaltilik(c(i))) {
      deger = deger * 16 + static_cast<unsigned>(onaltilik_deger(c(i)));
      ++i;
      ++uzunluk;
    }
    if (c(i) == '.') {
      if (uzunluk == 0) return false;
      // The digits read as hex were really the first decimal part, so step back and read them
      // again.
      i -= static_cast<std::size_t>(uzunluk);
      if (parca > 6) return false;
      int goruldu = 0;
      while (c(i) != -1) {
        int ipv4_parcasi = -1;
        if (goruldu > 0) {
          if (c(i) == '.' && goruldu < 4) {
            ++i;
          } else {
            return false;
          }
        }
        if (!ascii_rakam(c(i))) return false;
        while (ascii_rakam(c(i))) {
          const int rakam = c(i) - '0';
          if (ipv4_parcasi == -1) {
            ipv4_parcasi = rakam;
          } else if (ipv4_parcasi == 0) {
            return false;
          } else {
            ipv4_parcasi = ipv4_parcasi * 10 + rakam;
          }
          if (ipv4_parcasi > 255) return false;
          ++i;
        }
        // Two decimal bytes share a piece: 192.168 gives 192 * 0x100 + 168 = 0xc0a8.
        parcalar[parca] = static_cast<std::uint16_t>(parcalar[parca] * 0x100 + ipv4_parcasi);
        ++goruldu;
        if (goruldu == 2 || goruldu == 4) ++parca;
      }
      if (goruldu != 4) return false;
      break;
    }
    // A lone final ':' fails, as in "1:". In "1::" the second colon is left for the next turn,
    // which records the compression.
    if (c(i) == ':') {
      ++i;
      if (c(i) == -1) return false;
    } else if (c(i) != -1) {
      return false;
    }
    parcalar[parca] = static_cast<std::uint16_t>(deger);
    ++parca;
  }
  if (sikistirma != -1) {
    // Moves the pieces after "::" to the end, last one first. For "1::2", parca is 3 and
    // sikistirma 2, so index 2 swaps with index 7 and zeros fill the gap.
    int takas = parca - sikistirma;
    parca = 7;
    while (parca != 0 && takas > 0) {
      std::swap(parcalar[parca], parcalar[sikistirma + takas - 1]);
      --parca;
      --takas;
    }
  } else if (parca != 8) {
    return false;
  }

  // Serialise, compressing the first longest run of two or more zero pieces.
  int en_uzun_bas = -1, en_uzun = 1;
  for (int k = 0; k < 8;) {
    if (parcalar[k] != 0) {
      ++k;
      continue;
    }
    int son = k;
    while (son < 8 && parcalar[son] == 0) ++son;
    if (son - k > en_uzun) {
      en_uzun_bas = k;
      en_uzun = son - k;
    }
    k = son;
  }
  static constexpr char onaltilik[] = "0123456789abcdef";
  cikti.push_back('[');
  for (int k = 0; k < 8; ++k) {
    if (k == en_uzun_bas) {
      // Unless the run starts the address, the piece before it has already written one ':'.
      cikti += k == 0 ? "::" : ":";
      k += en_uzun - 1;
      continue;
    }
    bool basladi = false;
    for (int kayma = 12; kayma >= 0; kayma -= 4) {
      const unsigned hane = (parcalar[k] >> kayma) & 0xf;
      if (hane != 0 || basladi || kayma == 0) {
        cikti.push_back(onaltilik[hane]);
        basladi = true;
      }
    }
    if (k != 7) cikti.push_back(':');
  }
  cikti.push_back(']');
  return true;
}

// '%' is neither refused nor encoded, so escapes already in the text stay as they are. An empty
// host is accepted.
bool opak_host_coz(std::string_view girdi, std::string& cikti) {
  for (char c : girdi) {
    if (yasak_host_kod_noktasi(static_cast<unsigned char>(c))) return false;
  }
  yuzde_kodla(cikti, girdi, c0_kumesi);
  return true;
}

}  // namespace

std::optional<std::string> alan_adini_asciiye(std::string_view alan_adi) {
  bool hep_ascii = true;
  for (char c : alan_adi) hep_ascii = hep_ascii && static_cast<unsigned char>(c) < 0x80;

  std::string sonuc;
  if (hep_ascii) {
    // UTS #46 either returns ASCII input lower-cased or fails on it (a bad "xn--" label); failing
    // all-ASCII domains is not web-compatible, so the URL Standard keeps the lower-cased form.
    sonuc.reserve(alan_adi.size());
    for (char c : alan_adi) sonuc.push_back(ascii_kucuk(c));
  } else {
    if (!utf8_gecerli(alan_adi)) return std::nullopt;  // U+FFFD, which UTS #46 disallows
    std::string eslenmis;
    auto ascii = idna_cevir(yeni_eslemeleri_uygula(alan_adi, eslenmis), Yon::ascii);
    if (!ascii || !ace_etiketleri_gecerli(*ascii)) return std::nullopt;
    sonuc = std::move(*ascii);
  }
  // Code points that map to nothing can leave an empty name, and the empty-label error is masked,
  // so it is caught here.
  if (sonuc.empty()) return std::nullopt;
  // Tested after conversion because mapping can produce forbidden characters, such as '/' from
  // U+FF0F.
  for (char c : sonuc) {
    if (yasak_alan_adi_kod_noktasi(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return sonuc;
}

bool host_coz(std::string_view girdi, bool opak, std::string& cikti) {
  if (!girdi.empty() && girdi.front() == '[') {
    if (girdi.size() < 2 || girdi.back() != ']') return false;
    return ipv6_coz(girdi.substr(1, girdi.size() - 2), cikti);
  }
  if (opak) return opak_host_coz(girdi, cikti);
  // Decoding first lets "%C3%BC" be converted as "ü". The decoded bytes may be ill-formed UTF-8,
  // which alan_adini_asciiye checks for.
  const auto ascii = alan_adini_asciiye(yuzde_coz(girdi));
  if (!ascii) return false;
  if (sayiyla_bitiyor(*ascii)) return ipv4_coz(*ascii, cikti);
  cikti += *ascii;
  return true;
}

}  // namespace morvellan::platform::adres_ic
