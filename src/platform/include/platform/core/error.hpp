// Error values: every fallible operation returns Result<T>, which holds a value or an Error.
#pragma once

#include <expected>
#include <string>
#include <utility>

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

}  // namespace morvellan::platform
