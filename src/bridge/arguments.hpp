// Reading a command's arguments from the call's JSON object: exact keys, strict JSON types.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/error.hpp"

namespace morvellan {

// A JSON string (the empty string included).
platform::Result<std::string> string_arg(const nlohmann::json& args, std::string_view command,
                                         std::string_view key);

// A JSON integer from 0 to 4294967295; a number written with a fraction or an exponent is not
// an integer, whatever its value.
platform::Result<std::uint32_t> uint32_arg(const nlohmann::json& args, std::string_view command,
                                           std::string_view key);

}  // namespace morvellan
