// Semantic versions (semver.org 2.0.0): parsing and precedence, build metadata ignored.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvellan::platform {

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> prerelease;  // pre-release identifiers; empty for a release
  std::string build;                    // build metadata: kept, never compared
};

// Strict MAJOR.MINOR.PATCH[-pre][+build]; nothing on any deviation.
std::optional<SemanticVersion> parse_version(std::string_view text);

// Precedence: numbers first, then a pre-release sorts below its release, identifiers compared
// one by one (numeric ones as numbers and below alphanumeric ones), fewer identifiers first.
std::strong_ordering compare_versions(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace morvellan::platform
