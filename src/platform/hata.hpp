// Error values: every fallible operation returns Sonuc<T>, which holds a value or a Hata.
#pragma once

#include <expected>
#include <string>
#include <utility>

typedef struct _GError GError;

namespace morvellan::platform {

// The message travels unchanged up to where the user or the calling page sees it.
struct Hata {
  std::string mesaj;
};

template <class T = void>
using Sonuc = std::expected<T, Hata>;

inline std::unexpected<Hata> hata(std::string mesaj) { return std::unexpected(Hata{std::move(mesaj)}); }

// Takes ownership of a GError (may be null) and turns it into a Hata.
Hata gerror_hatasi(GError* hata);

}  // namespace morvellan::platform
