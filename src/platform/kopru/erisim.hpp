// Access control of page calls: the resolved table, URL patterns for remote pages, window-label
// globs, and the check that runs before any command is dispatched.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/adres.hpp"
#include "platform/hata.hpp"

namespace morvellan::platform {

// A compiled URL pattern of the form "<scheme>://<host>[:<port>]/*": scheme and host exactly,
// the port exactly (empty: the scheme's default port), any path, query and fragment, any user.
struct UzakDesen {
  std::string sema;
  std::string host;
  std::string port;
};

// Compiles a pattern by the URL Pattern rules for the subset above. Patterns that would need more
// (wildcards or groups in scheme, host or port, a user, a narrower path, a query or fragment) are
// refused: the caller is known only by its origin, so nothing narrower than an origin can be
// checked honestly.
Sonuc<UzakDesen> uzak_deseni_derle(std::string_view desen);
bool desen_eslesir(const UzakDesen& desen, const Adres& adres);

// Glob over window labels: '*' any run of characters, '?' one character, everything else itself.
bool glob_eslesir(std::string_view desen, std::string_view metin);

// One grant: the pages it covers and the windows or web views it applies to.
struct Izin {
  std::optional<UzakDesen> uzak;  // nullopt: the program's own local pages
  std::vector<std::string> pencereler;
  std::vector<std::string> gorunumler;
};

// Command name -> the grants that allow it, and those that deny it (a matching denial wins).
struct ErisimTablosu {
  std::map<std::string, std::vector<Izin>, std::less<>> izinli;
  std::map<std::string, std::vector<Izin>, std::less<>> reddedilen;
};

// Where a call comes from, as the engine reports the calling frame's origin.
struct CagiranKoken {
  enum class Tur { yerel, uzak, yok } tur = Tur::yok;
  std::optional<Adres> adres;  // for remote pages: the origin as a URL ("https://host:port/")
};

// `origin` is the Origin header the engine set ("null" for sandboxed and data frames). Local
// pages are those of the asset scheme on the local asset host.
CagiranKoken kokeni_coz(std::string_view origin, std::string_view yerel_varlik_host);

// The check of one call. `pencere` and `gorunum` are the labels of the calling window and web
// view; nullopt when the calling web view is no window's.
bool erisim_var_mi(const ErisimTablosu& tablo, std::string_view komut, const CagiranKoken& koken,
                   std::optional<std::string_view> pencere, std::optional<std::string_view> gorunum);

// The error a refused call fails with.
std::string erisim_hatasi(std::string_view komut);

}  // namespace morvellan::platform
