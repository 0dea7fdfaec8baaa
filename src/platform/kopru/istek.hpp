// The wire form of a bridge call: the call read from the request address, the reply body.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/hata.hpp"

namespace morvellan::platform {

// Largest call, in bytes of its JSON text.
inline constexpr std::size_t en_buyuk_cagri = 1024 * 1024;
// Deepest nesting of arrays and objects in a call.
inline constexpr std::size_t en_derin_cagri = 64;

struct KopruIstegi {
  std::string komut;
  nlohmann::json argumanlar;  // a JSON object
};

// The call travels in the request's query as percent-encoded JSON text
// {"komut": <string>, "argumanlar": <object>}; the request body is never read.
Sonuc<KopruIstegi> istegi_coz(std::string_view uri);

// Reply body: {"tamam": <result>} or {"hata": <text>}.
std::string yanit_govdesi(const Sonuc<nlohmann::json>& sonuc);

}  // namespace morvellan::platform
