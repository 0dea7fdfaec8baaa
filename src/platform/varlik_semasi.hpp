// Embedded assets (the local start page) served to the web view from memory under the
// "morvellan" URI scheme on the local asset host; no file on disk is reachable through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/hata.hpp"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;

namespace morvellan::platform {

class Kabuk;

inline constexpr std::string_view varlik_semasi = "morvellan";

// One embedded file: its path under the local asset host ("/index.html"), its media type and its
// Brotli-compressed content.
struct Varlik {
  std::string_view yol;
  std::string_view tur;
  std::span<const std::uint8_t> brotli;
};

// Embedded assets are a few kilobytes; a larger output means the data is not what we built.
inline constexpr std::size_t azami_cozulmus_boyut = 16 * 1024 * 1024;

// Decodes one complete Brotli stream (RFC 7932). Truncated, corrupt or trailing data is an error,
// as is an output larger than `azami`.
Sonuc<std::string> brotli_coz(std::span<const std::uint8_t> veri, std::size_t azami = azami_cozulmus_boyut);

// The asset a request for `adres` is answered with: only "morvellan://" + `host` + a path of the
// table (no user, no port; the query is ignored). Null means not found.
const Varlik* varlik_bul(std::span<const Varlik> tablo, std::string_view host, std::string_view adres);

// The address under which the web view loads an embedded page: "index.html" →
// "morvellan://<host>/index.html".
std::string yerel_sayfa_adresi(std::string_view host, std::string_view yol);

// True for an address served by the asset scheme (any host; only the local asset host answers).
bool yerel_varlik_adresi_mi(std::string_view adres);

// Registers the scheme with a web context (secure, local), serving `tablo` under `host`. `tablo`
// must outlive the context (it is static embedded data).
void varlik_semasini_kaydet(WebKitWebContext* baglam, std::string host, std::span<const Varlik> tablo);

// The same for the shell's web context and its local asset host, once the context exists.
void varlik_semasini_kur(Kabuk& kabuk, std::span<const Varlik> tablo);

// For a web view opened on an embedded page: paints its background in the page's colour before
// the page arrives, and back to the engine's white once it shows anything else.
void yerel_sayfa_gorunumunu_hazirla(WebKitWebView* gorunum);

}  // namespace morvellan::platform
