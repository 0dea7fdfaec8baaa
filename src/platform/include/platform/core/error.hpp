// Error values: every fallible operation returns Sonuc<T>, which holds a value or a Hata.
#pragma once

#include <expected>
#include <string>
#include <utility>

typedef struct _GError GError;

namespace morvellan::platform {

// The message travels unchanged up to where the user or the calling page sees it.
struct Error {
  std::string message;
};

template <class T = void>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> error(std::string message) {
  return std::unexpected(Error{std::move(message)});
}

// Takes ownership of a GError (may be null) and turns it into a Hata.
Error from_gerror(GError* error);

}  // namespace morvellan::platform
