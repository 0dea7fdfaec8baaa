/*
 * Reads a single named value out of a call's JSON arguments, as text or as an unsigned 32-bit
 * number. Each reader first asks the shared lookup for the key, then checks the JSON type, then
 * converts; the first step that fails decides the error's wording. The caller must test the result
 * before using its value.
 */
#include "bridge/arguments.hpp"

#include <limits>

namespace morvellan {
namespace {

// The bridge's argument error names the command and the key.
std::unexpected<platform::Error> argument_error(std::string_view command, std::string_view key,
                                                std::string_view reason) {
  return platform::error("Command " + std::string(command) + ": argument " + std::string(key) + " " +
                         std::string(reason));
}

// Null stands for both an absent key and arguments that are no object; otherwise the pointer
// refers to the element inside args and must not outlive it.
const nlohmann::json* find(const nlohmann::json& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(std::string(key));
  return it == args.end() ? nullptr : &*it;
}

}  // namespace

platform::Result<std::string> string_arg(const nlohmann::json& args, std::string_view command,
                                         std::string_view key) {
  const auto* value = find(args, key);
  if (!value) return argument_error(command, key, "is missing");
  if (!value->is_string()) return argument_error(command, key, "must be a string");
  return value->get<std::string>();
}

platform::Result<std::uint32_t> uint32_arg(const nlohmann::json& args, std::string_view command,
                                           std::string_view key) {
  const auto* value = find(args, key);
  if (!value) return argument_error(command, key, "is missing");
  constexpr auto limit = std::numeric_limits<std::uint32_t>::max();
  // The reader keeps non-negative integers unsigned and negative ones signed; floating-point
  // numbers are neither.
  if (value->is_number_unsigned()) {
    auto count = value->get<std::uint64_t>();
    // 4294967295 is returned; 4294967296 falls through to the error at the end.
    if (count <= limit) return static_cast<std::uint32_t>(count);
  } else if (value->is_number_integer()) {
    auto count = value->get<std::int64_t>();
    // A signed value can still be non-negative when the JSON was built in code from a signed
    // integer, so it is range-checked and not refused outright.
    if (count >= 0 && static_cast<std::uint64_t>(count) <= limit) return static_cast<std::uint32_t>(count);
  }
  return argument_error(command, key, "must be an integer from 0 to 4294967295");
}

}  // namespace morvellan
