// Semantic versions (semver.org 2.0.0): parsing and precedence, build metadata ignored.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvellan::platform {

struct AnlamsalSurum {
  std::uint64_t ana = 0, ara = 0, yama = 0;
  std::vector<std::string> on_surum;  // pre-release identifiers; empty for a release
  std::string yapi;                   // build metadata: kept, never compared
};

// Strict MAJOR.MINOR.PATCH[-pre][+build]; nothing on any deviation.
std::optional<AnlamsalSurum> surum_coz(std::string_view metin);

// Precedence: numbers first, then a pre-release sorts below its release, identifiers compared
// one by one (numeric ones as numbers and below alphanumeric ones), fewer identifiers first.
std::strong_ordering surum_karsilastir(const AnlamsalSurum& a, const AnlamsalSurum& b);

}  // namespace morvellan::platform
