// What a Windows executable's bytes say about it, read without the system's loader: the machine
// its code is for, whether it is a program, and its version record. The updater checks a
// downloaded installer with it before the installer is written anywhere or started. Pure
// functions over bytes (no Windows header), so that the fuzzer runs them on any system.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"

namespace morvellan::platform {

inline constexpr std::uint16_t pe_machine_x86 = 0x014C;
inline constexpr std::uint16_t pe_machine_amd64 = 0x8664;
inline constexpr std::uint16_t pe_machine_arm64 = 0xAA64;

// The version resource: the numeric versions of VS_FIXEDFILEINFO (most significant part first)
// and the "ProductVersion" text of each string table.
struct PeVersion {
  std::array<std::uint16_t, 4> file_version{};
  std::array<std::uint16_t, 4> product_version{};
  std::vector<std::string> product_version_texts;  // ASCII; any other character reads as '?'
};

struct PeImage {
  std::uint16_t machine = 0;
  bool pe32_plus = false;   // the 64-bit optional header
  bool executable = false;  // an executable image, not a library
  std::uint16_t subsystem = 0;
  std::optional<PeVersion> version;  // nothing when the image has no version resource
};

// Reads the headers and the version resource. Any inconsistency (a header or resource that
// points outside the bytes or overlaps where it must not) is an error naming what is wrong.
Result<PeImage> read_pe_image(std::span<const std::uint8_t> bytes);

// "x86-64", "x86", "ARM64" …, for messages.
std::string pe_machine_name(std::uint16_t machine);

// The downloaded installer: an executable image for `machine` whose version record says
// `version` (the "ProductVersion" text exactly, and the numeric product version's first three
// parts the same major, minor and patch).
Result<> check_installer_image(std::span<const std::uint8_t> bytes, std::string_view version,
                               std::uint16_t machine);

}  // namespace morvellan::platform
