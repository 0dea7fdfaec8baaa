/*
 * Decides whether a command may be called from a given origin, window and view.
 * `uzak_deseni_derle` reduces a rule's URL pattern to an exact scheme, host and port, and
 * `kokeni_coz` sorts the caller's origin into local, remote or neither. `erisim_var_mi` then tests
 * both against the table, denials before permissions.
 */
#include "platform/kopru/erisim.hpp"

#include <algorithm>

#include "platform/varlik_semasi.hpp"

namespace morvellan::platform {
namespace {

bool ascii_harf(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_rakam(char c) { return c >= '0' && c <= '9'; }

// Characters that make a URL Pattern component more than a literal (or that the subset can't
// express): wildcards, named groups, regular expressions, modifiers, escapes, user info, IPv6.
bool desen_ozel_karakteri(char c) {
  return std::string_view("*:(){}?+\\@[]#/").find(c) != std::string_view::npos;
}

// A rule with a remote pattern applies to remote callers alone, and one without it to local
// callers alone. After that a match on either the window label or the view label is enough; a
// missing label matches nothing, not even "*".
bool eslesir(const Izin& izin, const CagiranKoken& koken, std::optional<std::string_view> pencere,
             std::optional<std::string_view> gorunum) {
  if (izin.uzak) {
    if (koken.tur != CagiranKoken::Tur::uzak || !koken.adres || !desen_eslesir(*izin.uzak, *koken.adres))
      return false;
  } else if (koken.tur != CagiranKoken::Tur::yerel) {
    return false;
  }
  auto herhangi = [](const std::vector<std::string>& desenler, std::optional<std::string_view> etiket) {
    return etiket && std::ranges::any_of(desenler, [&](const std::string& d) { return glob_eslesir(d, *etiket); });
  };
  return herhangi(izin.pencereler, pencere) || herhangi(izin.gorunumler, gorunum);
}

bool herhangi_biri_eslesir(const std::map<std::string, std::vector<Izin>, std::less<>>& harita,
                           std::string_view komut, const CagiranKoken& koken,
                           std::optional<std::string_view> pencere, std::optional<std::string_view> gorunum) {
  auto it = harita.find(komut);
  // A command without an entry matches no rule: in the denied map that blocks nothing, in the
  // allowed map it grants nothing.
  if (it == harita.end()) return false;
  return std::ranges::any_of(it->second, [&](const Izin& izin) { return eslesir(izin, koken, pencere, gorunum); });
}

}  // namespace

Sonuc<UzakDesen> uzak_deseni_derle(std::string_view desen) {
  auto hatali = [&](std::string_view neden) {
    return hata("URL deseni \"" + std::string(desen) + "\" desteklenmiyor: " + std::string(neden));
  };
  auto ayrac = desen.find("://");
  if (ayrac == std::string_view::npos) return hatali("\"://\" yok");
  std::string sema(desen.substr(0, ayrac));
  if (sema.empty() || !ascii_harf(sema.front()) ||
      !std::ranges::all_of(sema, [](char c) { return ascii_harf(c) || ascii_rakam(c) || c == '+' || c == '-' || c == '.'; }))
    return hatali("şema düz bir ad değil");
  std::ranges::transform(sema, sema.begin(), [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; });
  if (sema != "https" && sema != "http") return hatali("yalnızca http ve https kökenleri denetlenebilir");

  auto kalan = desen.substr(ayrac + 3);
  auto yol_basi = kalan.find('/');
  auto yetki = kalan.substr(0, yol_basi);
  // No path at all means any path, as "/*" does.
  auto yol = yol_basi == std::string_view::npos ? std::string_view("/*") : kalan.substr(yol_basi);
  if (yol != "/*") return hatali("yol \"/*\" olmalı (arayan yalnızca kökeniyle bilinir)");

  // The last colon splits off the port. With "a:b:1" the host part is "a:b", which the check for
  // special characters then refuses.
  auto port_ayraci = yetki.rfind(':');
  auto host = yetki.substr(0, port_ayraci);
  auto port = port_ayraci == std::string_view::npos ? std::string_view() : yetki.substr(port_ayraci + 1);
  if (host.empty() || std::ranges::any_of(host, desen_ozel_karakteri)) return hatali("host düz bir ad değil");
  if (port_ayraci != std::string_view::npos && (port.empty() || !std::ranges::all_of(port, ascii_rakam)))
    return hatali("port düz bir sayı değil");

  // Canonical form as the URL parser gives it: lower-case and IDNA host, no default port.
  auto adres = adres_coz(sema + "://" + std::string(yetki) + "/");
  if (!adres || !adres->has_host() || adres->hostname().empty()) return hatali("host ya da port geçersiz");
  return UzakDesen{sema, std::string(adres->hostname()), std::string(adres->port())};
}

bool desen_eslesir(const UzakDesen& desen, const Adres& adres) {
  return adres.scheme() == desen.sema && adres.has_host() && adres.hostname() == desen.host &&
         adres.port() == desen.port && adres.pathname().starts_with('/');
}

// Matches without recursion by remembering the latest star and the text position it has reached.
// On a mismatch the star takes one more character and matching resumes after it. For "a*bc" on
// "abbc", the first "b" fits but "c" then meets the second "b"; the star takes the first "b", and
// "bc" matches the rest.
bool glob_eslesir(std::string_view desen, std::string_view metin) {
  std::size_t d = 0, m = 0;
  std::size_t yildiz = std::string_view::npos, geri = 0;
  while (m < metin.size()) {
    if (d < desen.size() && (desen[d] == '?' || desen[d] == metin[m])) {
      ++d;
      ++m;
    } else if (d < desen.size() && desen[d] == '*') {
      yildiz = d++;
      geri = m;
    } else if (yildiz != std::string_view::npos) {
      d = yildiz + 1;
      m = ++geri;
    } else {
      return false;
    }
  }
  while (d < desen.size() && desen[d] == '*') ++d;
  // The text is used up here, so a pattern with anything but stars left over, like "ab" on "a",
  // fails.
  return d == desen.size();
}

CagiranKoken kokeni_coz(std::string_view origin, std::string_view yerel_varlik_host) {
  std::string yerel = std::string(varlik_semasi) + "://" + std::string(yerel_varlik_host);
  // The local origin is compared as text before any parsing, so it must be spelt exactly as built
  // here.
  if (origin == yerel) return {CagiranKoken::Tur::yerel, std::nullopt};
  // "null" (sandboxed, data and other opaque origins) and anything that isn't a serialised tuple
  // origin come from nowhere the rules can name.
  auto adres = adres_coz(std::string(origin) + "/");
  if (!adres || adres->origin() != origin) return {};
  return {CagiranKoken::Tur::uzak, std::move(adres)};
}

bool erisim_var_mi(const ErisimTablosu& tablo, std::string_view komut, const CagiranKoken& koken,
                   std::optional<std::string_view> pencere, std::optional<std::string_view> gorunum) {
  // A matching denial wins over any permission, however specific. With no match in either map the
  // call is refused.
  if (herhangi_biri_eslesir(tablo.reddedilen, komut, koken, pencere, gorunum)) return false;
  return herhangi_biri_eslesir(tablo.izinli, komut, koken, pencere, gorunum);
}

std::string erisim_hatasi(std::string_view komut) {
  return "Command " + std::string(komut) + " not allowed by ACL";
}

}  // namespace morvellan::platform
