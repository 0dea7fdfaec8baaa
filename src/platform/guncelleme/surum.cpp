/*
 * Turns version text into numbers and identifiers, and orders two parsed versions. surum_coz takes
 * the tail off first, build metadata at "+" and then the pre-release at "-", before it reads the
 * three numbers, and gives nothing as soon as a part breaks the grammar. surum_karsilastir relies
 * on that strictness: numeric identifiers stay text, and comparing them by length is right only
 * because parsing refused leading zeros.
 */
#include "platform/guncelleme/surum.hpp"

#include <charconv>

namespace morvellan::platform {
namespace {

bool rakam_mi(char c) { return c >= '0' && c <= '9'; }

bool tanimlayici_karakteri_mi(char c) {
  return rakam_mi(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

bool sayisal_mi(std::string_view s) {
  for (char c : s)
    if (!rakam_mi(c)) return false;
  return !s.empty();
}

// A numeric part: digits, no leading zero, fits 64 bits.
std::optional<std::uint64_t> sayi_coz(std::string_view s) {
  if (!sayisal_mi(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t deger = 0;
  auto [son, hata] = std::from_chars(s.data(), s.data() + s.size(), deger);
  // Overflow ends here too: 18446744073709551615 is accepted, one more gives nothing.
  if (hata != std::errc() || son != s.data() + s.size()) return std::nullopt;
  return deger;
}

std::optional<std::vector<std::string>> tanimlayicilar(std::string_view s, bool on_surum) {
  std::vector<std::string> parcalar;
  for (;;) {
    auto nokta = s.find('.');
    auto parca = s.substr(0, nokta);
    // Catches an empty list, a dot at either end and two dots in a row, so "1.0.0-" and
    // "1.0.0-rc." are both refused.
    if (parca.empty()) return std::nullopt;
    for (char c : parca)
      if (!tanimlayici_karakteri_mi(c)) return std::nullopt;
    // Numeric pre-release identifiers must not have leading zeros; build metadata may.
    if (on_surum && sayisal_mi(parca) && parca.size() > 1 && parca[0] == '0') return std::nullopt;
    parcalar.emplace_back(parca);
    if (nokta == std::string_view::npos) return parcalar;
    s.remove_prefix(nokta + 1);
  }
}

// Numeric identifiers are never converted, so they have no upper limit: 9 sorts below 10 by
// length, and 10 below 11 as text.
std::strong_ordering tanimlayici_karsilastir(const std::string& a, const std::string& b) {
  bool sa = sayisal_mi(a), sb = sayisal_mi(b);
  if (sa && sb) {
    // No leading zeros: a longer number is larger, equal lengths compare as text.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  if (sa != sb) return sa ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;  // ASCII order
}

}  // namespace

std::optional<AnlamsalSurum> surum_coz(std::string_view metin) {
  AnlamsalSurum s;
  // Build metadata may hold hyphens, so it must go before the search for "-": in 1.0.0+a-b that
  // search would otherwise find a pre-release.
  if (auto arti = metin.find('+'); arti != std::string_view::npos) {
    if (!tanimlayicilar(metin.substr(arti + 1), false)) return std::nullopt;
    s.yapi = std::string(metin.substr(arti + 1));
    metin = metin.substr(0, arti);
  }
  if (auto tire = metin.find('-'); tire != std::string_view::npos) {
    auto on = tanimlayicilar(metin.substr(tire + 1), true);
    if (!on) return std::nullopt;
    s.on_surum = std::move(*on);
    metin = metin.substr(0, tire);
  }
  std::uint64_t* hedefler[] = {&s.ana, &s.ara, &s.yama};
  for (int i = 0; i < 3; ++i) {
    auto nokta = metin.find('.');
    if ((i < 2) == (nokta == std::string_view::npos)) return std::nullopt;
    auto sayi = sayi_coz(metin.substr(0, nokta));
    if (!sayi) return std::nullopt;
    *hedefler[i] = *sayi;
    metin = i < 2 ? metin.substr(nokta + 1) : std::string_view();
  }
  return s;
}

std::strong_ordering surum_karsilastir(const AnlamsalSurum& a, const AnlamsalSurum& b) {
  if (auto c = a.ana <=> b.ana; c != 0) return c;
  if (auto c = a.ara <=> b.ara; c != 0) return c;
  if (auto c = a.yama <=> b.yama; c != 0) return c;
  // A release outranks its own pre-releases.
  if (a.on_surum.empty() != b.on_surum.empty())
    return a.on_surum.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  for (std::size_t i = 0; i < a.on_surum.size() && i < b.on_surum.size(); ++i)
    if (auto c = tanimlayici_karsilastir(a.on_surum[i], b.on_surum[i]); c != 0) return c;
  // Reached when the shared identifiers are all equal: rc, with one, sorts below rc.1, with two.
  return a.on_surum.size() <=> b.on_surum.size();
}

}  // namespace morvellan::platform
