// Reading a command's arguments from the call's JSON object: exact keys, strict JSON types.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/hata.hpp"

namespace morvellan {

// A JSON string (the empty string included).
platform::Sonuc<std::string> metin_argumani(const nlohmann::json& argumanlar, std::string_view komut,
                                            std::string_view anahtar);

// A JSON integer from 0 to 4294967295; a number written with a fraction or an exponent is not
// an integer, whatever its value.
platform::Sonuc<std::uint32_t> sayi_argumani(const nlohmann::json& argumanlar, std::string_view komut,
                                             std::string_view anahtar);

}  // namespace morvellan
