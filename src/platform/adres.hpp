// WHATWG URL Standard parser and serialiser: the one way the client reads addresses.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morvellan::platform {

// A parsed URL record (URL Standard, "URL record"), immutable once parsed.
class Adres;

// Parses `girdi` against an optional base (the Standard's "basic URL parser" with no state
// override). Returns nothing on failure.
std::optional<Adres> adres_coz(std::string_view girdi, const Adres* taban = nullptr);

}  // namespace morvellan::platform

#include "platform/adres_kaydi.hpp"  // class Adres: defined by the parser
